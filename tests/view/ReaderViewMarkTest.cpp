#include "tests/view/ReaderViewFixture.h"

namespace {

using readerview_test::ReaderViewTest;

// Rows of the grabbed view where `color` covers part of the line.
QList<int> RowsWith(const QImage& image, const QColor& color)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

TEST_F(ReaderViewTest, TheMarkIsPaintedUnderItsTextAloneAndGoesAway)
{
    QString text;
    for (int line = 0; line < 6; ++line) {
        text += QStringLiteral("第%1行的文字。\n").arg(line);
    }
    view.setText(text);
    const QColor mark(250, 220, 120);
    const int third = text.indexOf(QStringLiteral("第2行"));
    view.setMark(third, 6, mark);
    const QList<int> rows = RowsWith(grab(), mark);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GE(rows.first(), 2 * lineHeight() - 2);
    EXPECT_LE(rows.last(), 3 * lineHeight() + 2) << "only the third line is marked";

    view.setMark(0, 0, mark);
    EXPECT_TRUE(RowsWith(grab(), mark).isEmpty());
}

TEST_F(ReaderViewTest, TheBottomPositionIsWhereTheNextPageBegins)
{
    view.setText(readerview_test::corpus());
    for (int page = 0; page < 4; ++page) {
        const int top = view.topPosition();
        const int bottom = view.bottomPosition();
        ASSERT_GT(bottom, top);
        // The text before it ends on a whole line; it is itself on the
        // line the edge cuts, or the one below.
        const int height = view.viewport()->height();
        int before = bottom - 1;
        while (before > top && (view.text()[before - 1] == u'\n' || view.text()[before - 1] == u'\r')) {
            --before;
        }
        view.setSelStart(before);
        ASSERT_FALSE(view.cursorRect().isNull());
        EXPECT_LE(view.cursorRect().bottom(), height) << "page " << page;
        view.setSelStart(bottom);
        EXPECT_TRUE(view.cursorRect().isNull() || view.cursorRect().bottom() >= height) << "page " << page;
        EXPECT_EQ(view.topPosition(), top) << "moving the caret did not scroll";
        // The line there is cut by the edge or just below it: shown at the
        // top, it follows the last line that was whole.
        view.setTopPosition(bottom);
        EXPECT_EQ(view.topPosition(), bottom) << "page " << page;
    }
    view.setText(QStringLiteral("短短一行。"));
    EXPECT_EQ(view.bottomPosition(), view.textLength()) << "all of a short text is on screen";
}

} // namespace
