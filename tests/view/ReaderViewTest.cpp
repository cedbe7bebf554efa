/*
 * Drives TReaderView through the shared fixture and checks it from outside. Each test sets a text,
 * then works the view with setters and with key, mouse, wheel, input-method and context-menu
 * events sent to keyTarget() or the viewport. It then reads back the caret, the selection, the
 * pixel scroll position, the attached scroll bar and grabbed images. Many checks expect the bar's
 * value to equal scrollPosition(), and expect a null cursorRect() when the caret is off screen.
 * The wheel tests run the event loop under a time limit, because a notch moves the view over many
 * small steps rather than at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>
#include <set>
#include <vector>

#include "platform/widgets/VirtualKeys.h"
#include "tests/view/ReaderViewFixture.h"

namespace {

using namespace readerview_test;

TEST_F(ReaderViewTest, PositionsNeverSplitABreakOrASurrogatePair)
{
    // Offsets: a=0, b=1, CR=2, LF=3, c=4, d=5, the emoji's two UTF-16 units 6 and 7, e=8, so the
    // length is 9.
    const QString text = QStringLiteral("ab\r\ncd\U0001F600e");
    view.setText(text);
    // Asking for 3 (between CR and LF) or 7 (between the surrogate halves) lands on the next
    // boundary, 4 or 8, while -5 and 1000 clamp to 0 and to the length.
    struct {
        int asked;
        int caret;
    } const cases[] = {{0, 0}, {2, 2}, {3, 4}, {4, 4}, {7, 8}, {8, 8}, {-5, 0}, {1000, int(text.size())}};
    for (const auto& c : cases) {
        view.setSelStart(c.asked);
        EXPECT_EQ(view.selStart(), c.caret) << "asked " << c.asked;
        EXPECT_TRUE(view.selectedText().isEmpty());
    }
    view.setSelStart(6);
    // A length of 1 from 6 covers only the high surrogate, yet the selected text is the whole
    // pair.
    view.setSelLength(1);
    EXPECT_EQ(view.selectedText(), QStringLiteral("\U0001F600"));
    view.setSelStart(1);
    // A length of 2 from 1 ends between CR and LF, and the selection grows to take the whole
    // break.
    view.setSelLength(2);
    EXPECT_EQ(view.selectedText(), QStringLiteral("b\r\n"));
    EXPECT_EQ(view.textLength(), text.size());
    EXPECT_EQ(view.text(), text);
}

// The shown text's completion hands the view an index it built off the
// window's thread; one that does not fit is built again, not trusted.
TEST_F(ReaderViewTest, AnIndexBuiltBeforehandIsUsedOnlyWhereItFitsTheText)
{
    const QString text = corpus().left(20000);
    const int limit = view.paragraphIndex().maxBlockLength();
    // Builds an index of a given text at a given block limit. Each case differs from the expected
    // index by its limit, its text, or by never having been built.
    const auto built = [](int maxBlockLength, QStringView of) { return TParagraphIndex::Built(of, maxBlockLength); };
    const TParagraphIndex expected = built(limit, text);
    struct {
        const char* name;
        TParagraphIndex given;
    } const cases[] = {
        {"fits", built(limit, text)},
        {"another block limit", built(16, text)},
        {"another text", built(limit, text.left(300))},
        {"never built", TParagraphIndex(limit)},
    };
    // Whatever index is handed in, the view must end up with blocks equal, start and break length
    // alike, to a fresh build of the full text at the view's own limit.
    for (const auto& c : cases) {
        view.setIndexedText(text, c.given);
        const TParagraphIndex& used = view.paragraphIndex();
        ASSERT_EQ(used.blockCount(), expected.blockCount()) << c.name;
        for (int block = 0; block < used.blockCount(); ++block) {
            ASSERT_EQ(used.blockStart(block), expected.blockStart(block)) << c.name << " block " << block;
            ASSERT_EQ(used.breakLength(block), expected.breakLength(block)) << c.name << " block " << block;
        }
        // Putting the start of the first line after offset 10000 at the top checks that the index
        // in use places a deep position exactly.
        view.setTopPosition(text.indexOf(u'\n', 10000) + 1);
        EXPECT_EQ(view.topPosition(), text.indexOf(u'\n', 10000) + 1) << c.name;
    }
    view.setIndexedText(QString(), built(limit, QString()));
    EXPECT_EQ(view.textLength(), 0);
    // Even an empty text has one block.
    EXPECT_EQ(view.paragraphIndex().blockCount(), 1);
}

TEST_F(ReaderViewTest, KeysMoveAndSelectByCharactersLinesAndEnds)
{
    view.setText(QStringLiteral("a\r\nb\U0001F600c\nd"));
    std::vector<int> visited{view.selStart()};
    // Offsets: a=0, CR LF=1-2, b=3, emoji=4-5, c=6, LF=7, d=8. Each Right step passes a whole
    // break or surrogate pair, so 1 goes to 3 and 4 goes to 6.
    for (int i = 0; i < 7; ++i) {
        key(Qt::Key_Right);
        visited.push_back(view.selStart());
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 3, 4, 6, 7, 8, 9}));
    // Left retraces the same boundaries and stays at 0 once there.
    for (int expected : {8, 7, 6, 4, 3, 1, 0, 0}) {
        key(Qt::Key_Left);
        EXPECT_EQ(view.selStart(), expected);
    }
    // Two shifted steps take 'a' and then the CR LF as a single step.
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("a\r\n"));
    key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), view.text());
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.selStart(), 0);
    EXPECT_TRUE(view.selectedText().isEmpty());

    view.setText(QStringLiteral("abc\r\nabcdef\r\nab"));
    // Lines start at 0, 5 and 13. Column 2 gives 7 on the second line, and 15, the end of the
    // text, on the short third line.
    view.setSelStart(2);
    key(Qt::Key_Down);
    EXPECT_EQ(view.selStart(), 7);
    key(Qt::Key_Down);
    EXPECT_EQ(view.selStart(), 15);
    key(Qt::Key_Up); // the column of the first line is remembered
    EXPECT_EQ(view.selStart(), 7);
    // The second line ends at 11, before its CR LF. Shift+Home then selects back to 5.
    key(Qt::Key_End);
    EXPECT_EQ(view.selStart(), 11);
    key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("abcdef"));
}

TEST_F(ReaderViewTest, MouseSelectsByDragShiftClickAndDoubleClick)
{
    view.setText(QStringLiteral("hello world\r\nsecond line"));
    // Each point is the centre of the caret rect at a known offset, so the clicks need no font
    // metrics. Offset 19 is just after "second".
    const QPoint start = pointOf(0);
    const QPoint afterHello = pointOf(5);
    const QPoint afterSecond = pointOf(19);
    const QPoint insideWorld = pointOf(8);
    mouse(QEvent::MouseButtonPress, start);
    mouse(QEvent::MouseMove, afterHello);
    mouse(QEvent::MouseButtonRelease, afterHello);
    EXPECT_EQ(view.selectedText(), QStringLiteral("hello"));

    // Shift+click keeps the anchor at 0 and extends the selection to 19, across the line break.
    mouse(QEvent::MouseButtonPress, afterSecond, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, afterSecond, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("hello world\r\nsecond"));

    // A click and then a double-click inside "world" select exactly that word, without the space
    // or the break.
    mouse(QEvent::MouseButtonPress, insideWorld);
    mouse(QEvent::MouseButtonRelease, insideWorld);
    mouse(QEvent::MouseButtonDblClick, insideWorld);
    mouse(QEvent::MouseButtonRelease, insideWorld);
    EXPECT_EQ(view.selectedText(), QStringLiteral("world"));
}

TEST_F(ReaderViewTest, SelectAllAndCopyPutThePlainTextOnTheClipboard)
{
    const QString text = QStringLiteral("第一章\r\n\u3000\u3000正文\n末行");
    // The text mixes CR LF and LF breaks and has an ideographic-space indent, and the clipboard
    // must receive it unchanged.
    view.setText(text);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_F(ReaderViewTest, FindIgnoresCaseAndStaysWithinTheLength)
{
    view.setText(QStringLiteral("Hello hello HELLO"));
    // The search covers [start, start + length) and ignores case. A length past the end of the
    // text is allowed.
    EXPECT_EQ(view.findText(QStringLiteral("hello"), 0, 17), 0);
    EXPECT_EQ(view.findText(QStringLiteral("HELLO"), 1, 100), 6);
    // From 7 with length 10 the window ends at 17, so the match at 12, which ends at 17, fits.
    // From 1 with length 9 the match at 6 would end at 11.
    EXPECT_EQ(view.findText(QStringLiteral("hello"), 7, 10), 12);
    EXPECT_EQ(view.findText(QStringLiteral("hello"), 1, 9), -1); // would end past 10
    EXPECT_EQ(view.findText(QStringLiteral("absent"), 0, 17), -1);
    // An empty needle and a start past the end both give -1.
    EXPECT_EQ(view.findText(QString(), 0, 17), -1);
    EXPECT_EQ(view.findText(QStringLiteral("hello"), 18, 5), -1);
}

// The main window's find: hide-selection off, caret + 1, search to the end,
// select the match, hide-selection on again.
TEST_F(ReaderViewTest, FoundTextIsSelectedAndScrolledIntoView)
{
    view.setText(corpus());
    // The search starts one past the caret at 0, so the expected hit is the first occurrence at or
    // after 1.
    const QString needle = corpus().mid(corpus().size() * 4 / 5, 8);
    const int expected = int(corpus().indexOf(needle, 1));

    view.setHideSelection(false);
    view.setSelStart(view.selStart() + 1);
    const int found = view.findText(needle, view.selStart(), view.textLength());
    ASSERT_EQ(found, expected);
    view.setSelStart(found);
    view.setSelLength(int(needle.size()));
    view.setHideSelection(true);

    EXPECT_EQ(view.selectedText(), needle);
    // The match lies far down the text. Selecting it with hide-selection off must have scrolled it
    // into view and moved the bar to the same value.
    EXPECT_FALSE(view.cursorRect().isNull()) << "match not on screen";
    EXPECT_GT(view.scrollPosition(), 0);
    EXPECT_EQ(bar.value(), view.scrollPosition());
}

TEST_F(ReaderViewTest, HiddenSelectionNeitherScrollsNorShowsWithoutFocus)
{
    view.setText(corpus());
    // Without focus, a hidden selection must neither be painted nor scroll the view when the caret
    // is moved far away.
    view.clearFocus();
    QCoreApplication::processEvents();
    const QImage plain = grab();

    view.setSelStart(0);
    view.setSelLength(40);
    EXPECT_EQ(grab(), plain) << "hidden selection painted";
    view.setSelStart(int(corpus().size() * 2 / 3));
    EXPECT_EQ(view.scrollPosition(), 0);

    // Turning hide-selection off brings the caret, at two thirds of the text, into view at once.
    view.setHideSelection(false);
    EXPECT_GT(view.scrollPosition(), 0);
    EXPECT_FALSE(view.cursorRect().isNull());
    view.setSelStart(0);
    view.setSelLength(40);
    EXPECT_NE(grab(), plain) << "selection not painted";
}

TEST_F(ReaderViewTest, EditsChangeTheTextAndKeepPositionsRight)
{
    view.setText(QStringLiteral("ab\r\ncd"));
    QString model = view.text();
    // Compares text and length with the model, then walks the text with Right from 0. The walk
    // fails if any stop falls between a CR and its LF, and it must end at the length.
    const auto expectText = [&](const char* step) {
        EXPECT_EQ(view.text(), model) << step;
        EXPECT_EQ(view.textLength(), model.size()) << step;
        // Walking the whole text never stops inside a break.
        view.setSelStart(0);
        // The guard stops the walk after length + 1 steps if the caret ever stops advancing.
        for (int guard = 0; view.selStart() < view.textLength() && guard <= model.size(); ++guard) {
            key(Qt::Key_Right);
            const int at = view.selStart();
            ASSERT_FALSE(at > 0 && at < model.size() && model[at - 1] == u'\r' && model[at] == u'\n') << step;
        }
        EXPECT_EQ(view.selStart(), view.textLength()) << step;
        EXPECT_FALSE(grab().isNull());
    };

    view.setSelStart(2);
    key(Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
    model.insert(2, u'X');
    EXPECT_EQ(view.selStart(), 3);
    // Enter inserts a CR LF pair at the caret, which leaves "abX", two breaks, then "cd".
    key(Qt::Key_Return);
    model.insert(3, QStringLiteral("\r\n"));
    expectText("typing and Enter");

    // Offset 5 is just after the first of the two CR LF pairs, which starts at 3.
    view.setSelStart(5);
    key(Qt::Key_Backspace); // takes the whole CR LF
    model.remove(3, 2);
    expectText("Backspace over a break");

    view.setSelStart(3);
    // At 3 the caret stands before the remaining CR LF, and Delete takes the pair whole.
    key(Qt::Key_Delete);
    model.remove(3, 2);
    expectText("Delete of a break");

    view.setSelStart(1);
    view.setSelLength(2);
    // The paste replaces "bX" and keeps its lone LF and trailing CR as given, giving "ap", LF,
    // "q", CR, "cd".
    QApplication::clipboard()->setText(QStringLiteral("p\nq\r"));
    key(Qt::Key_V, Qt::ControlModifier);
    model.replace(1, 2, QStringLiteral("p\nq\r"));
    expectText("paste over a selection");

    view.setSelStart(5); // between CR and the following 'c': a CR then c
    // The committed text starts with an LF right after the CR at 4, so the two now form one CR LF
    // break. The walk must then step over offset 5.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\n中\U0001F600"));
    QApplication::sendEvent(view.keyTarget(), &commit);
    model.insert(5, QStringLiteral("\n中\U0001F600"));
    expectText("input method joining CR and LF");
}

TEST_F(ReaderViewTest, ScrollBarMirrorsThePixelPosition)
{
    view.setText(corpus());
    const int height = view.viewport()->height();
    // The page step is one viewport height and the range is in pixels: the corpus is more than a
    // hundred pages high.
    EXPECT_EQ(bar.pageStep(), height);
    EXPECT_GT(bar.maximum(), 100 * height);

    // A value set on the bar becomes the view's pixel position unchanged, and so does a move up by
    // 30.
    bar.setValue(100);
    EXPECT_EQ(view.scrollPosition(), 100);
    bar.setValue(bar.value() - 30);
    EXPECT_EQ(view.scrollPosition(), 70);

    bar.setValue(bar.maximum() / 2);
    EXPECT_EQ(bar.value(), view.scrollPosition());
    // Half way down, the position must equal the bar's value and may differ from half the maximum
    // by up to two viewport heights.
    EXPECT_NEAR(double(view.scrollPosition()), bar.maximum() / 2.0, 2.0 * height);

    // Ctrl+End takes both the bar and the view to the maximum, with the caret visible. Ctrl+Home
    // takes them back to 0.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(view.scrollPosition(), bar.maximum());
    EXPECT_FALSE(view.cursorRect().isNull());
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(view.scrollPosition(), 0);

    bar.setValue(bar.maximum());
    view.setHideSelection(false);
    view.setSelStart(view.textLength());
    EXPECT_FALSE(view.cursorRect().isNull()) << "the end is on the last page";
}

// The display controller scrolls by adding 1 to the bar every tick; each
// tick must move the painted text by exactly one pixel, also across block
// boundaries, far from the top and inside a paragraph cut into blocks.
TEST_F(ReaderViewTest, OneScrollUnitMovesTheTextOnePixel)
{
    for (const QString& text : {corpus(), hugeParagraph()}) {
        view.setText(text);
        view.clearFocus();
        // Runs from the top and from a third of the range, for both the corpus and the paragraph
        // with no breaks.
        for (const int startAt : {0, bar.maximum() / 3}) {
            bar.setValue(startAt);
            QImage before = grab();
            // The last row is left out of each comparison. After scrolling down one pixel, row y
            // of the new image must equal row y+1 of the old one.
            const int rows = before.height() - 1;
            for (int tick = 0; tick < 40; ++tick) {
                const qint64 position = view.scrollPosition();
                bar.setValue(bar.value() + 1);
                ASSERT_EQ(view.scrollPosition(), position + 1);
                const QImage after = grab();
                ASSERT_EQ(after.copy(0, 0, after.width(), rows), before.copy(0, 1, before.width(), rows)) << "tick " << tick;
                before = after;
            }
            // Upwards into blocks measured only now: the text still moves by one.
            for (int tick = 0; tick < 20 && bar.value() > 0; ++tick) {
                bar.setValue(bar.value() - 1);
                const QImage after = grab();
                // Scrolling up is the mirror image: new row y+1 equals old row y.
                ASSERT_EQ(after.copy(0, 1, after.width(), rows), before.copy(0, 0, before.width(), rows)) << "up " << tick;
                before = after;
            }
        }
    }
}

TEST_F(ReaderViewTest, WheelNotchGlidesOverItsLines)
{
    view.setText(corpus());
    const QPoint at(50, 50);
    // One notch downward: a negative vertical angle delta of one standard wheel step.
    QWheelEvent notch(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &notch);
    std::set<qint64> seen;
    QElapsedTimer clock;
    clock.start();
    // A notch should end wheelScrollLines() lines down. With 3 lines of 20 pixels, for example,
    // the target is 60.
    const qint64 target = qint64(QApplication::wheelScrollLines()) * lineHeight();
    // Samples the position for up to three seconds. More than three distinct values show that the
    // view moved in steps and did not jump.
    while (view.scrollPosition() != target && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        seen.insert(view.scrollPosition());
    }
    EXPECT_EQ(view.scrollPosition(), target);
    EXPECT_GT(seen.size(), 3u) << "the notch jumped instead of gliding";
    EXPECT_EQ(bar.value(), target);
}

// A jump, a caret sent elsewhere or a new text while a notch still glides
// stays where it was put.
TEST_F(ReaderViewTest, JumpsEndAGlidingWheel)
{
    const QPoint at(50, 50);
    const std::vector<std::function<void()>> jumps = {
        [this] { view.setTopPosition(corpus().size() / 2); },
        [this] {
            view.setHideSelection(false);
            view.setSelStart(corpus().size() / 3);
        },
        [this] { view.setText(corpus()); },
    };
    for (std::size_t i = 0; i < jumps.size(); ++i) {
        view.setText(corpus());
        view.setHideSelection(true);
        // Three notches start a glide, and the jump comes while it is still under way.
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &wheel);
        }
        // The event loop runs for up to 20 ms so the glide can begin before the jump.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        jumps[i]();
        const qint64 landed = view.scrollPosition();
        QElapsedTimer clock;
        clock.start();
        // The loop runs for 400 ms. Any leftover glide step would move the view away from where
        // the jump left it.
        while (clock.elapsed() < 400) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        EXPECT_EQ(view.scrollPosition(), landed) << "jump " << i;
    }
}

TEST_F(ReaderViewTest, PostedPageDownMovesCaretAndViewOnePage)
{
    view.setText(corpus());
    const int height = view.viewport()->height();
    for (int page = 0; page < 3; ++page) {
        const qint64 top = view.scrollPosition();
        const int caret = view.selStart();
        const QRect caretRect = view.cursorRect();
        ASSERT_FALSE(caretRect.isNull());
        // Posts the key code 34, press then release, through the platform helper, then processes
        // the queued events.
        platform::postKey(view.keyTarget(), QEvent::KeyPress, 34);
        platform::postKey(view.keyTarget(), QEvent::KeyRelease, 34);
        QCoreApplication::processEvents();

        const qint64 moved = view.scrollPosition() - top;
        // A page must move less than the viewport height and more than that height less two lines.
        // The caret must move forward and keep its screen row within one line.
        EXPECT_GT(moved, height - 2 * lineHeight()) << "page " << page;
        EXPECT_LE(moved, height);
        EXPECT_EQ(bar.value(), view.scrollPosition());
        EXPECT_GT(view.selStart(), caret);
        EXPECT_NEAR(view.cursorRect().top(), caretRect.top(), lineHeight());
    }
    // Three PageUps undo the three pages and return to the top.
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    EXPECT_EQ(view.scrollPosition(), 0);
}

TEST_F(ReaderViewTest, ResizeReflowsAndKeepsTheTopLine)
{
    view.setText(corpus());
    bar.setValue(bar.maximum() / 2);
    // A click half a line down puts the caret on the top line.
    const QPoint nearTop(20, lineHeight() / 2);
    mouse(QEvent::MouseButtonPress, nearTop);
    mouse(QEvent::MouseButtonRelease, nearTop);
    const int caret = view.selStart();
    const int maximum = bar.maximum();

    // Narrowing the view to 250 pixels wraps more lines, so the range grows. The caret's offset
    // must not change, and its line must stay within the top two lines.
    view.resize(250, 300);
    QCoreApplication::processEvents();
    EXPECT_GT(bar.maximum(), maximum);
    EXPECT_EQ(view.selStart(), caret);
    const QRect shown = view.cursorRect();
    ASSERT_FALSE(shown.isNull());
    EXPECT_LT(shown.top(), 2 * lineHeight());
}

TEST_F(ReaderViewTest, UpdateBracketPaintsOnce)
{
    // Counts Paint events reaching the viewport without consuming them.
    struct TPaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view.setText(QStringLiteral("old text"));
    QCoreApplication::processEvents();
    view.viewport()->installEventFilter(&counter);

    // Between beginUpdate and endUpdate, the clear, the new text and the scroll reset must
    // together cause exactly one paint.
    view.beginUpdate();
    view.clear();
    view.setText(corpus());
    if (bar.value() > 0) {
        bar.setValue(0);
    }
    view.endUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(ReaderViewTest, RightClickShowsTheContextMenu)
{
    QMenu menu;
    menu.addAction(QStringLiteral("复制"));
    view.setContextMenu(&menu);
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    // A mouse-triggered context-menu event on the viewport must open the attached menu. The menu
    // is hidden again afterwards.
    QApplication::sendEvent(view.viewport(), &event);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST_F(ReaderViewTest, FontColourAndBackgroundArePainted)
{
    view.setText(QStringLiteral("中文中文中文"));
    view.setFontColor(QColor(255, 0, 0));
    view.setBackColor(QColor(0, 0, 255));
    const QImage image = grab();
    // The bottom-right pixel lies past the short text, so it must show the blue background.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(0, 0, 255));
    bool redText = false;
    // Looks in the first line's height and first 100 columns for a strongly red pixel, using
    // thresholds rather than an exact colour.
    for (int y = 0; y < lineHeight() && !redText; ++y) {
        for (int x = 0; x < 100 && !redText; ++x) {
            const QColor c = image.pixelColor(x, y);
            redText = c.red() > 200 && c.blue() < 60;
        }
    }
    EXPECT_TRUE(redText);
}

} // namespace
