#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "ReaderViewFixture.h"
#include "tests/support/WaitFor.h"
#include "view/PagedView.h"

using readerview_test::corpus;
using readerview_test::hugeParagraph;

namespace {

QFont pixelFont(int pixels)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixels);
    return font;
}

// A shown paged view with the window's external scroll bar, turning pages
// without the slide unless a test asks for it.
class PagedViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setViewFont(pixelFont(16));
        view.attachScrollBar(&bar);
        view.setTurnAnimation(false);
        view.resize(420, 320);
        view.show();
        QCoreApplication::processEvents();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(view.keyTarget(), &event);
    }

    void click(QPoint at)
    {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &event);
        }
    }

    // Every spread from the one on show to the end, then back to the start.
    std::pair<std::vector<int>, std::vector<int>> turnThrough()
    {
        std::vector<int> forward{view.topPosition()};
        while (view.nextPage()) {
            forward.push_back(view.topPosition());
        }
        std::vector<int> backward{view.topPosition()};
        while (view.previousPage()) {
            backward.push_back(view.topPosition());
        }
        return {forward, {backward.rbegin(), backward.rend()}};
    }

    TPagedView view;
    QScrollBar bar{Qt::Vertical};
};

} // namespace

// One page or two side by side, at several fonts, spacings and sizes: the
// spreads turned to forward are the spreads turned back through, each one
// starts where the one before ended, and the last reaches the end.
TEST_F(PagedViewTest, TurningForwardAndBackShowsTheSamePagesEdgeToEdge)
{
    struct TCase {
        TPageMode mode;
        int font;
        double lineSpacing;
        int width;
        int height;
    };
    const TCase cases[] = {
        {TPageMode::Single, 16, 1.0, 420, 320}, {TPageMode::Single, 30, 2.0, 300, 500},
        {TPageMode::Double, 14, 1.5, 1000, 400}, {TPageMode::Double, 22, 1.0, 1400, 700},
    };
    for (const QString& text : {corpus().left(40000), hugeParagraph().left(30000)}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "font " << c.font << " at " << c.width << "x" << c.height);
            view.setText(text);
            view.setPageMode(c.mode);
            view.setViewFont(pixelFont(c.font));
            TReadingLayout layout;
            layout.lineSpacing = c.lineSpacing;
            layout.firstLineIndent = true;
            view.setReadingLayout(layout);
            view.resize(c.width, c.height);
            QCoreApplication::processEvents();
            EXPECT_EQ(view.columnCount(), c.mode == TPageMode::Double ? 2 : 1);
            const auto [forward, backward] = turnThrough();
            EXPECT_EQ(forward, backward);
            EXPECT_EQ(forward.front(), 0);
            EXPECT_EQ(view.topPosition(), 0);
            std::vector<int> ends;
            int expectedStart = 0;
            for (const int start : forward) {
                view.setTopPosition(start);
                ASSERT_EQ(view.topPosition(), expectedStart);
                expectedStart = view.bottomPosition();
            }
            EXPECT_EQ(expectedStart, text.size());
            view.setPageMode(TPageMode::Scroll);
        }
    }
}

// Below the page's last line the view shows nothing but the background:
// no line is cut at the bottom, in either column.
TEST_F(PagedViewTest, NothingIsDrawnBelowTheLastWholeLine)
{
    view.setText(corpus().left(20000));
    view.setPageMode(TPageMode::Double);
    view.resize(1100, 333);
    view.setBackColor(Qt::white);
    view.setFontColor(Qt::black);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.columnCount(), 2);
    for (int turn = 0; turn < 5; ++turn) {
        const QImage image = view.viewport()->grab().toImage();
        // The caret on the page's last character, before any line break.
        const QRect caret = [&] {
            for (int position = view.bottomPosition() - 1; position > view.topPosition(); --position) {
                view.setSelStart(position);
                if (!view.caretRect().isNull()) {
                    return view.caretRect().translated(-view.viewport()->pos());
                }
            }
            return QRect();
        }();
        int lowestInk = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    lowestInk = y;
                }
            }
        }
        ASSERT_GE(lowestInk, 0);
        ASSERT_FALSE(caret.isNull());
        EXPECT_LE(lowestInk, caret.bottom() + 2) << "turn " << turn;
        EXPECT_LT(caret.bottom(), image.height() - 4);
        view.nextPage();
    }
}

// Every jump lands on the pages that hold its position: a place, a find
// hit, the end; a change of font or size keeps the first character shown.
TEST_F(PagedViewTest, JumpsAndRelayoutsLandOnThePageHoldingThePosition)
{
    const QString text = corpus().left(120000);
    view.setText(text);
    view.setPageMode(TPageMode::Single);
    const auto shows = [this](int position) {
        return view.topPosition() <= position && position < std::max(view.bottomPosition(), view.topPosition() + 1);
    };
    view.setTopPosition(80000);
    EXPECT_TRUE(shows(80000));
    view.setHideSelection(false);
    view.setSelStart(30123);
    view.setSelLength(4);
    EXPECT_TRUE(shows(30123));
    view.setHideSelection(true);
    view.setTopPosition(text.size());
    EXPECT_EQ(view.bottomPosition(), text.size());
    EXPECT_FALSE(view.nextPage());

    // Dragging the scroll bar shows the page holding the line it reaches,
    // the same page turning would come to.
    bar.setValue(bar.maximum() / 2);
    const TPage dragged = view.shownPage();
    view.previousPage();
    view.nextPage();
    EXPECT_EQ(view.shownPage(), dragged);

    view.setTopPosition(55555);
    const int first = view.topPosition();
    view.setViewFont(pixelFont(27));
    EXPECT_TRUE(shows(first));
    view.resize(700, 260);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(first));
    view.setPageMode(TPageMode::Double);
    EXPECT_TRUE(shows(first));
    view.setPageMode(TPageMode::Scroll);
    EXPECT_TRUE(shows(first));
}

// Page Down, Space, the arrows, a wheel notch and a click on the right
// third turn forward; their counterparts turn back; typing changes nothing.
TEST_F(PagedViewTest, KeysWheelAndClicksTurnPages)
{
    const QString text = corpus().left(30000);
    view.setText(text);
    view.setPageMode(TPageMode::Single);
    const int first = view.topPosition();
    const int second = [this] {
        view.nextPage();
        const int start = view.topPosition();
        view.previousPage();
        return start;
    }();
    const auto turnsForward = [&](const std::function<void()>& act) {
        view.setTopPosition(first);
        act();
        return view.topPosition() == second;
    };
    EXPECT_TRUE(turnsForward([&] { key(Qt::Key_PageDown); }));
    EXPECT_TRUE(turnsForward([&] { key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); }));
    EXPECT_TRUE(turnsForward([&] { key(Qt::Key_Right); }));
    EXPECT_TRUE(turnsForward([&] { key(Qt::Key_Down); }));
    EXPECT_TRUE(turnsForward([&] { click({view.viewport()->width() - 10, 100}); }));
    EXPECT_TRUE(turnsForward([&] {
        QWheelEvent wheel(QPointF(100, 100), view.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
    }));
    const auto turnsBack = [&](const std::function<void()>& act) {
        view.setTopPosition(second);
        act();
        return view.topPosition() == first;
    };
    EXPECT_TRUE(turnsBack([&] { key(Qt::Key_PageUp); }));
    EXPECT_TRUE(turnsBack([&] { key(Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" ")); }));
    EXPECT_TRUE(turnsBack([&] { key(Qt::Key_Left); }));
    EXPECT_TRUE(turnsBack([&] { click({10, 100}); }));

    key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(view.text(), text);
    click({view.viewport()->width() / 2, 100});
    EXPECT_EQ(view.topPosition(), first);
}

// Chapters begin pages while the switch is on, and the pages are numbered
// within the chapter once counted.
TEST_F(PagedViewTest, ChaptersBeginPagesAndNumberThem)
{
    QString text;
    std::vector<int> starts;
    for (int chapter = 1; chapter <= 4; ++chapter) {
        starts.push_back(static_cast<int>(text.size()));
        text += QStringLiteral("第%1章\n").arg(chapter) + corpus().mid(chapter * 5000, 2500 + chapter * 300) + u'\n';
    }
    view.setText(text);
    view.setPageMode(TPageMode::Single);
    view.setChapterStarts(starts);
    const auto [forward, backward] = turnThrough();
    EXPECT_EQ(forward, backward);
    for (const int start : starts) {
        EXPECT_NE(std::find(forward.begin(), forward.end(), start), forward.end()) << start;
    }

    view.setTopPosition(starts[2]);
    ASSERT_TRUE(WaitFor([this] { return view.pageNumber().count > 0; }));
    const int count = view.pageNumber().count;
    for (int page = 1; page <= count; ++page) {
        EXPECT_EQ(view.pageNumber(), (TPageNumber{page, page, count}));
        view.nextPage();
    }
    EXPECT_EQ(view.topPosition(), starts[3]);

    view.setChapterBreaks(false);
    view.setTopPosition(0);
    const auto [unbroken, unbrokenBack] = turnThrough();
    EXPECT_EQ(unbroken, unbrokenBack);
    EXPECT_LT(unbroken.size(), forward.size());
}

// The slide shows the new page once it ends; the page has turned at once.
TEST_F(PagedViewTest, TheTurnSlidesAndCanBeSwitchedOff)
{
    view.setText(corpus().left(20000));
    view.setPageMode(TPageMode::Single);
    view.setTurnAnimation(true);
    const int first = view.topPosition();
    view.nextPage();
    EXPECT_GT(view.topPosition(), first);
    EXPECT_TRUE(view.turning());
    EXPECT_TRUE(WaitFor([this] { return !view.turning(); }));
    view.setTurnAnimation(false);
    view.nextPage();
    EXPECT_FALSE(view.turning());
}
