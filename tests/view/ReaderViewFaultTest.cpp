// Hunts for the faults that would crash, hang or corrupt the reading view:
// seeded random edits and moves checked against a plain string model after
// every step, and the extremes of text, size, font and scroll bar.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QWheelEvent>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/WaitFor.h"
#include "tests/view/ReaderViewFixture.h"

namespace {

using namespace readerview_test;

const QString Pair = QStringLiteral("\U0001F600");

// True when p lies between CR and LF or inside a surrogate pair.
bool splits(const QString& text, int p)
{
    if (p <= 0 || p >= text.size()) {
        return false;
    }
    return (text[p - 1] == u'\r' && text[p] == u'\n') || (text[p - 1].isHighSurrogate() && text[p].isLowSurrogate());
}

int snapped(const QString& text, int p, bool forward = false)
{
    const int at = std::clamp<int>(p, 0, int(text.size()));
    return splits(text, at) ? at + (forward ? 1 : -1) : at;
}

// One character as a caret step sees it: CR LF and a surrogate pair count once.
int unitBefore(const QString& text, int p)
{
    return p >= 2 && splits(text, p - 1) ? 2 : 1;
}

int unitAt(const QString& text, int p)
{
    return splits(text, p + 1) ? 2 : 1;
}

class ReaderViewFaultTest : public ReaderViewTest {
protected:
    // The view agrees with the string model: text, caret and selection
    // bounds, the selected text, the blocks and the scroll bar.
    void expectConsistent(const QString& model, bool checkBlocks = true)
    {
        ASSERT_EQ(view.textLength(), model.size());
        ASSERT_TRUE(view.text() == model);
        const int from = view.selStart();
        const int to = view.selectionEnd();
        ASSERT_LE(0, from);
        ASSERT_LE(from, to);
        ASSERT_LE(to, model.size());
        ASSERT_FALSE(splits(model, from)) << from;
        ASSERT_FALSE(splits(model, to)) << to;
        ASSERT_TRUE(view.selectedText() == model.mid(from, to - from));
        ASSERT_EQ(bar.minimum(), 0);
        ASSERT_GE(bar.maximum(), 0);
        ASSERT_EQ(bar.value(), std::min<qint64>(view.scrollPosition(), bar.maximum()));
        if (checkBlocks) {
            ASSERT_NO_FATAL_FAILURE(expectBlocksFollow(model));
        }
    }

    // The blocks tile the text, end at exactly the model's breaks, stay
    // within twice the limit (a cut follows the lines) and never cut CR LF
    // or a surrogate pair.
    void expectBlocksFollow(const QString& model)
    {
        const TParagraphIndex& index = view.paragraphIndex();
        ASSERT_EQ(index.textLength(), model.size());
        ASSERT_EQ(index.blockStart(0), 0);
        int at = 0;
        for (int b = 0; b < index.blockCount(); ++b) {
            ASSERT_EQ(index.blockStart(b), at) << "block " << b;
            const int contentEnd = index.contentEnd(b);
            ASSERT_LE(index.contentLength(b), 2 * index.maxBlockLength());
            const QStringView content = QStringView(model).mid(at, contentEnd - at);
            ASSERT_FALSE(content.contains(u'\r') || content.contains(u'\n')) << "break inside block " << b;
            const bool last = b + 1 == index.blockCount();
            const QStringView brk = QStringView(model).mid(contentEnd, index.breakLength(b));
            if (index.breakLength(b) == 0) {
                ASSERT_TRUE(last || (contentEnd > at && !splits(model, contentEnd))) << "bad cut after block " << b;
            } else {
                ASSERT_TRUE(brk == u"\r\n" || brk == u"\r" || brk == u"\n") << "block " << b;
                ASSERT_FALSE(brk == u"\r" && contentEnd + 1 < model.size() && model[contentEnd + 1] == u'\n');
            }
            at = index.blockEnd(b);
        }
        ASSERT_EQ(at, model.size());
    }

    void imeCommit(const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(view.keyTarget(), &event);
    }
};

// Insertions, deletions and replacements at random places, many of them
// beside block cuts, breaks and surrogate pairs, checked after every step.
TEST_F(ReaderViewFaultTest, RandomEditsFollowAStringModel)
{
    const QString loneHigh(QChar(0xD83D));
    const QString loneLow(QChar(0xDE00));
    const std::vector<QString> pieces = {
        QStringLiteral("a"), QStringLiteral("中"), QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n"),
        Pair, loneHigh, loneLow, QStringLiteral(" "), QStringLiteral("\u2028"), QStringLiteral("\t"),
        QStringLiteral("ab\r\ncd\re"), Pair.repeated(40), QString(),
    };
    const std::vector<QString> typed = {QStringLiteral("a"), QStringLiteral("中"), Pair, QStringLiteral("\t")};
    for (const unsigned seed : {1u, 2u, 3u}) {
        QString model = QStringLiteral("第一章\r\n") + Pair.repeated(1030) + QStringLiteral("x\r\n\r\n")
                        + QStringLiteral("正文 ").repeated(700) + QStringLiteral("\rend\n");
        view.setText(model);
        std::mt19937 random(seed);
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        // Half the positions near a block start, where the index cuts and joins.
        const auto position = [&] {
            if (pick(0, 1) == 0) {
                return pick(-2, int(model.size()) + 2);
            }
            const TParagraphIndex& index = view.paragraphIndex();
            return index.blockStart(pick(0, index.blockCount() - 1)) + pick(-3, 3);
        };
        for (int step = 0; step < 500; ++step) {
            const int from = view.selStart();
            const int to = view.selectionEnd();
            const QString piece = pieces[std::size_t(pick(0, int(pieces.size()) - 1))];
            QString inserted;
            bool edits = true;
            int removeFrom = from;
            int removeTo = to;
            switch (pick(0, 9)) {
            case 0:
                view.setSelStart(position());
                edits = false;
                break;
            case 1:
                view.setSelLength(pick(0, 3) == 0 ? pick(-5, 300) : pick(-2, 6));
                edits = false;
                break;
            case 2:
                inserted = typed[std::size_t(pick(0, int(typed.size()) - 1))];
                key(Qt::Key_A, Qt::NoModifier, inserted);
                break;
            case 3:
                inserted = QStringLiteral("\r\n");
                key(Qt::Key_Return);
                break;
            case 4:
                if (from == to) {
                    removeFrom = from > 0 ? from - unitBefore(model, from) : 0;
                }
                key(Qt::Key_Backspace);
                break;
            case 5:
                if (from == to) {
                    removeTo = to < model.size() ? to + unitAt(model, to) : to;
                }
                key(Qt::Key_Delete);
                break;
            case 6:
                QApplication::clipboard()->setText(piece);
                key(Qt::Key_V, Qt::ControlModifier);
                inserted = piece;
                edits = !piece.isEmpty();
                break;
            case 7:
                imeCommit(piece);
                inserted = piece;
                edits = !piece.isEmpty();
                break;
            case 8:
                key(Qt::Key_X, Qt::ControlModifier);
                edits = from != to;
                break;
            default:
                bar.setValue(pick(0, bar.maximum()));
                grab();
                edits = false;
                break;
            }
            if (edits) {
                model.replace(removeFrom, removeTo - removeFrom, inserted);
                const int caret = snapped(model, removeFrom + int(inserted.size()));
                ASSERT_EQ(view.selStart(), caret) << "seed " << seed << " step " << step;
                ASSERT_EQ(view.selectionEnd(), caret);
            }
            ASSERT_NO_FATAL_FAILURE(expectConsistent(model)) << "seed " << seed << " step " << step;
        }
    }
}

// Keys, mouse and scroll bar in random order over a text with long
// paragraphs, surrogate pairs and runs of empty lines: the caret stays on a
// character boundary, Shift keeps the anchor, keys keep the caret on screen
// and the scroll bar mirrors the view.
TEST_F(ReaderViewFaultTest, RandomMovesKeepCaretSelectionAndScrollBarRight)
{
    const QString model = corpus().left(60000) + QStringLiteral("\r\n") + Pair.repeated(3000)
                          + QStringLiteral("\n\n\n\r\r\n").repeated(30) + hugeParagraph().left(9000)
                          + QStringLiteral("\r\nend\r\n");
    view.setText(model);
    const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,       Qt::Key_Down,
                        Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp,   Qt::Key_PageDown};
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                               Qt::ControlModifier | Qt::ShiftModifier};
    std::mt19937 random(77);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto anyPoint = [&] {
        return QPoint(pick(-40, view.viewport()->width() + 40), pick(-40, view.viewport()->height() + 40));
    };
    for (int step = 0; step < 1500; ++step) {
        const int caretBefore = view.selStart() == view.selectionEnd() ? view.selStart() : -1;
        int anchor = -1;
        const int op = pick(0, 9);
        if (op <= 4) {
            const Qt::KeyboardModifiers held = modifiers[pick(0, 3)];
            // With a selection the anchor is unknown here; check it from a caret.
            anchor = held & Qt::ShiftModifier ? caretBefore : -2;
            key(keys[pick(0, 7)], held);
        } else if (op == 5) {
            mouse(QEvent::MouseButtonPress, anyPoint(), pick(0, 3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
            for (int moves = pick(0, 3); moves > 0; --moves) {
                mouse(QEvent::MouseMove, anyPoint());
            }
            mouse(QEvent::MouseButtonRelease, anyPoint());
        } else if (op == 6) {
            const QPoint at = anyPoint();
            mouse(QEvent::MouseButtonPress, at);
            mouse(QEvent::MouseButtonRelease, at);
            mouse(QEvent::MouseButtonDblClick, at);
            mouse(QEvent::MouseButtonRelease, at);
        } else if (op == 7) {
            const int choice = pick(0, 3);
            bar.setValue(choice == 0 ? pick(0, bar.maximum()) : choice == 1 ? bar.value() + 1 : choice == 2 ? bar.value() - 1 : bar.maximum());
        } else if (op == 8) {
            const QPoint at(20, 20);
            QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(0, pick(-500, 500)), QPoint(),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &wheel);
        } else {
            view.cursorRect(); // as the caret's blink does
            grab();
        }
        ASSERT_NO_FATAL_FAILURE(expectConsistent(model, false)) << "step " << step;
        if (anchor >= 0) {
            ASSERT_TRUE(view.selStart() == anchor || view.selectionEnd() == anchor) << "step " << step;
        } else if (anchor == -2) {
            ASSERT_EQ(view.selStart(), view.selectionEnd()) << "step " << step;
        }
        if (op <= 4) {
            ASSERT_FALSE(view.cursorRect().isNull()) << "caret off screen after a key, step " << step;
        }
    }
}

// The automatic scrolling adds 1 to the bar: the text moves one pixel even
// when something measured the blocks above the screen in between (the
// caret's blink asks where the caret is).
TEST_F(ReaderViewFaultTest, ScrollBarStepStaysOnePixelAfterMeasuringAbove)
{
    // Paragraphs of words and of ideographs in turn: every estimate is off.
    QString text;
    for (int i = 0; i < 3000; ++i) {
        text += i % 2 ? corpus().mid(i * 40, 120) : QStringLiteral("word and wider words ").repeated(i % 7 + 1);
        text += QStringLiteral("\r\n");
    }
    view.setText(text);
    view.setFocus();
    bar.setValue(bar.maximum() / 2);
    QImage before = grab();
    const int rows = before.height() - 1;
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_TRUE(view.cursorRect().isNull()); // the caret far above
        bar.setValue(bar.value() + 1);
        const QImage after = grab();
        ASSERT_EQ(after.copy(0, 0, after.width(), rows), before.copy(0, 1, before.width(), rows)) << "tick " << tick;
        before = after;
    }
    // Once painted, the thumb shows the view's position again.
    bar.setValue(bar.maximum() / 3);
    view.cursorRect();
    grab();
    EXPECT_EQ(bar.value(), view.scrollPosition());
}

// Texts, sizes and fonts at their extremes, each driven through the same
// round of keys, scroll bar moves, edits and resizes.
TEST_F(ReaderViewFaultTest, ExtremeTextsSizesAndFontsKeepTheViewSound)
{
    struct TCase {
        const char* name;
        QString text;
    };
    const std::vector<TCase> texts = {
        {"empty", QString()},
        {"CR", QStringLiteral("\r")},
        {"LF CR", QStringLiteral("\n\r")},
        {"pairs across the cut", Pair.repeated(3000)},
        {"breaks only", QStringLiteral("\r\n").repeated(100000)},
        {"5M characters, no blank", QString(5000000, QChar(u'x'))},
    };
    const QSize sizes[] = {{400, 300}, {1, 1}, {1, 300}, {400, 0}, {0, 0}};
    std::mt19937 random(5);
    for (const TCase& c : texts) {
        const bool big = c.text.size() > 10000;
        for (const int pixels : {16, 1, 200}) {
            for (const QSize& size : sizes) {
                if (big && (pixels == 1 || size.width() == 1)) {
                    continue; // the big texts once per shape, to stay quick
                }
                SCOPED_TRACE(testing::Message() << c.name << " font " << pixels << " size " << size.width() << "x" << size.height());
                QFont font(QStringLiteral("WenQuanYi Micro Hei"));
                font.setPixelSize(pixels);
                view.setViewFont(font);
                view.resize(size);
                QCoreApplication::processEvents();
                view.setText(c.text);
                QString model = c.text;
                const auto check = [&] { expectConsistent(model, false); };
                key(Qt::Key_End, Qt::ControlModifier);
                ASSERT_NO_FATAL_FAILURE(check());
                bar.setValue(bar.maximum());
                bar.setValue(bar.value() + 1);
                grab();
                ASSERT_NO_FATAL_FAILURE(check());
                for (const int k : {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                                    Qt::Key_End, Qt::Key_Left, Qt::Key_Right}) {
                    key(k, Qt::ShiftModifier);
                    ASSERT_NO_FATAL_FAILURE(check());
                }
                bar.setValue(bar.maximum() / 2);
                view.resize(size.width() + 37, size.height() + 23);
                QCoreApplication::processEvents();
                view.resize(size);
                QCoreApplication::processEvents();
                ASSERT_NO_FATAL_FAILURE(check());
                view.setSelStart(int(model.size()) / 2);
                view.setSelLength(std::numeric_limits<int>::max());
                ASSERT_NO_FATAL_FAILURE(check());
                view.setSelLength(-4);
                view.setSelStart(std::numeric_limits<int>::min());
                ASSERT_NO_FATAL_FAILURE(check());
                view.setSelStart(std::numeric_limits<int>::max());
                key(Qt::Key_A, Qt::NoModifier, QStringLiteral("字"));
                model += QStringLiteral("字");
                key(Qt::Key_Return);
                model += QStringLiteral("\r\n");
                key(Qt::Key_Backspace);
                model.chop(2);
                ASSERT_NO_FATAL_FAILURE(check());
                const int middle = snapped(model, std::uniform_int_distribution<int>(0, int(model.size()))(random));
                view.setSelStart(middle);
                key(Qt::Key_Delete);
                model.remove(middle, middle < model.size() ? unitAt(model, middle) : 0);
                grab();
                ASSERT_NO_FATAL_FAILURE(expectConsistent(model));
            }
        }
    }
    view.clear();
    for (const int k : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End}) {
        key(k);
    }
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    ASSERT_NO_FATAL_FAILURE(expectConsistent(QString()));
}

// The bar at its ends, a new text under a bar far down, a second bar and
// a bar destroyed while the view lives on.
TEST_F(ReaderViewFaultTest, ScrollBarSurvivesNewTextsOtherBarsAndItsOwnEnd)
{
    view.setText(corpus());
    bar.setValue(bar.maximum());
    const int maximum = bar.maximum();
    bar.setValue(bar.value() + 1);
    EXPECT_EQ(view.scrollPosition(), maximum);
    view.setText(QStringLiteral("short\r\ntext"));
    EXPECT_EQ(bar.maximum(), 0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(view.scrollPosition(), 0);

    view.setText(corpus());
    {
        QScrollBar second(Qt::Vertical);
        view.attachScrollBar(&second);
        EXPECT_EQ(second.maximum(), maximum);
        bar.setValue(500); // no longer the view's
        EXPECT_EQ(view.scrollPosition(), 0);
        second.setValue(700);
        EXPECT_EQ(view.scrollPosition(), 700);
    }
    key(Qt::Key_PageDown);
    EXPECT_EQ(view.scrollBar()->value(), view.scrollPosition());
    EXPECT_GT(view.scrollPosition(), 700);
    grab();
    view.attachScrollBar(&bar);
    EXPECT_EQ(bar.value(), view.scrollPosition());
    bar.setValue(bar.value() + 1);
    ASSERT_NO_FATAL_FAILURE(expectConsistent(corpus(), false));
}

} // namespace

namespace {

// An input method names the text it replaces relative to the caret, and it
// was shown the caret's paragraph only: wild offsets are clamped to that
// paragraph, never wrapped around and never reaching into another one.
TEST_F(ReaderViewFaultTest, InputMethodReplacementsStayInTheCaretsParagraph)
{
    constexpr int Max = std::numeric_limits<int>::max();
    struct Case {
        const char16_t* text;
        int caret;
        int start;
        int length;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"abc", 2, -1, 1, u"aXc"},        // the character before the caret
        {u"abc", 2, Max, 5, u"abcX"},      // far past the end: an insertion there
        {u"abc", 2, -1000, Max, u"X"},     // far both ways: the whole paragraph
        {u"abc", 2, -Max, 1, u"Xabc"},     // far before the start: an insertion there
        {u"abc", 2, 0, 0, u"abXc"},        // nothing to replace: an insertion at the caret
        {u"ab\r\ncd\r\nef", 5, -100, 3, u"ab\r\nXcd\r\nef"},
        {u"ab\r\ncd\r\nef", 5, 0, Max, u"ab\r\ncX\r\nef"},
        {u"ab\r\ncd\r\nef", 5, -Max, Max, u"ab\r\nXd\r\nef"},
    };
    for (const Case& c : cases) {
        view.setText(QString::fromUtf16(c.text));
        view.setSelStart(c.caret);
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("X"), c.start, c.length);
        QApplication::sendEvent(view.keyTarget(), &event);
        ASSERT_NO_FATAL_FAILURE(expectConsistent(QString::fromUtf16(c.expected)))
            << QString::fromUtf16(c.text).toStdString() << " " << c.start << " " << c.length;
    }
}

} // namespace

// The view draws the book's characters off screen between events; the text
// it reads may shrink under it, and a new text or font starts it over.
TEST_F(ReaderViewFaultTest, GlyphWarmingSurvivesEditsAndNewTexts)
{
    view.setText(corpus() + corpus());
    ASSERT_FALSE(view.glyphsWarm());
    WaitFor([] { return false; }, 5); // let it start
    view.setSelStart(10);
    view.setSelLength(view.textLength());
    key(Qt::Key_Delete);
    ASSERT_EQ(view.textLength(), 10);
    EXPECT_TRUE(WaitFor([&] { return view.glyphsWarm(); }, 10000));

    // Opened at a remembered place, it goes on from there and round from
    // the start, which an edit may cut short.
    view.setText(corpus() + corpus());
    view.setTopPosition(int(corpus().size()) + 100);
    WaitFor([] { return false; }, 5);
    view.setSelStart(20);
    view.setSelLength(view.textLength());
    key(Qt::Key_Delete);
    EXPECT_TRUE(WaitFor([&] { return view.glyphsWarm(); }, 10000));

    view.setText(corpus());
    QFont big = view.font();
    big.setPixelSize(200); // too big to be worth it
    view.setViewFont(big);
    EXPECT_TRUE(view.glyphsWarm());
    view.setText(QString());
    EXPECT_TRUE(view.glyphsWarm());
}

namespace {

using namespace readerview_test;

// A big font, wide spacing and a narrow view make a book of some megabytes
// taller than a QScrollBar can count in pixels.
TEST_F(ReaderViewFaultTest, ScrollBarCoversABookTallerThanItsIntRange)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(200);
    view.setViewFont(font);
    TReadingLayout layout;
    layout.lineSpacing = 3.0;
    view.setReadingLayout(layout);
    view.resize(260, 900);
    view.setText(QString(6'000'000, QChar(u'字')));
    QCoreApplication::processEvents();
    const int length = view.textLength();

    bar.setValue(bar.maximum() / 2);
    EXPECT_NEAR(double(view.topPosition()) / length, 0.5, 0.05);

    const int before = view.topPosition();
    bar.setValue(bar.value() + bar.singleStep());
    EXPECT_GT(view.topPosition(), before);
    bar.setValue(bar.value() - bar.singleStep());
    EXPECT_EQ(view.topPosition(), before);

    bar.setValue(bar.maximum() - 1);
    EXPECT_GT(view.topPosition(), length - 20);
    bar.setValue(bar.maximum());
    grab();
    EXPECT_GT(view.topPosition(), length - 20);
    EXPECT_GT(view.scrollPosition(), qint64(std::numeric_limits<int>::max()));

    // Keys move the view; the bar follows it to the start again.
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(view.topPosition(), 0);
}


// Whatever a wheel event claims, the event and every step of the glide it
// starts move the text a page at most: more lays out every block on the way.
TEST_F(ReaderViewFaultTest, ExtremeWheelEventsMoveAPageAtMost)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        QPoint pixels;
        QPoint angle;
    };
    const Case cases[] = {
        {"pixels down by two billion", {0, -2000000000}, {}},
        {"pixels up by two billion", {0, 2000000000}, {}},
        {"the smallest pixel delta", {0, kMin}, {}},
        {"the smallest angle", {}, {0, kMin}},
        {"the largest angle", {}, {0, kMax}},
        {"a notch down", {}, {0, -QWheelEvent::DefaultDeltasPerStep}},
    };
    const QString text = corpus().repeated(20);
    view.setText(text);
    const int page = view.viewport()->height();
    qint64 last = 0;
    qint64 largest = 0;
    const auto moved = QObject::connect(&bar, &QScrollBar::valueChanged, [&] {
        largest = std::max(largest, std::abs(view.scrollPosition() - last));
        last = view.scrollPosition();
    });
    for (const Case& c : cases) {
        view.setTopPosition(int(text.size() / 2));
        last = view.scrollPosition();
        largest = 0;
        const QPoint at(20, 20);
        for (int event = 0; event < 3; ++event) {
            QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), c.pixels, c.angle, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &wheel);
        }
        QElapsedTimer glide;
        glide.start();
        while (glide.elapsed() < 700) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        EXPECT_GT(largest, 0) << c.name;
        EXPECT_LE(largest, page) << c.name;
    }
    QObject::disconnect(moved);
}

} // namespace
