#include "ReaderViewFixture.h"

#include "view/ReadingLayout.h"

using namespace readerview_test;

namespace {

// Whether any pixel of the columns [from, to) differs from the background.
bool inked(const QImage& image, int from, int to, const QColor& background)
{
    for (int x = std::max(0, from); x < std::min(to, image.width()); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Spacing only moves lines: the top line stays the top line. Margins and
// the indent wrap anew, and the top line still holds where the reader was.
// Nothing is drawn in the margins.
TEST_F(ReaderViewTest, ReadingLayoutKeepsThePlaceAndTheMargins)
{
    struct TCase {
        const char* name;
        TReadingLayout layout;
        bool rewraps;
    };
    const std::vector<TCase> cases = {
        {"line spacing 1.8", {1.8, 0.0, 4, 4, false}, false},
        {"paragraph spacing", {1.8, 1.0, 4, 4, false}, false},
        {"wide margins", {1.8, 1.0, 60, 40, false}, true},
        {"indent", {1.8, 1.0, 60, 40, true}, true},
        {"out of range", {9.0, -2.0, -5, 100000, true}, true},
        {"as it was", {}, true},
    };
    view.setText(corpus());
    view.setFontColor(Qt::black);
    view.setBackColor(Qt::white);
    view.setTopPosition(int(corpus().size()) / 2);
    const int fontLine = bar.singleStep();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int top = view.topPosition();
        view.setReadingLayout(c.layout);
        const TReadingLayout shown = view.readingLayout();
        EXPECT_EQ(shown, c.layout.clamped());
        if (c.rewraps) {
            EXPECT_LE(view.topPosition(), top);
            EXPECT_GT(view.topPosition(), top - 40);
        } else {
            EXPECT_EQ(view.topPosition(), top);
        }
        const QImage image = grab();
        if (shown.leftMargin + shown.rightMargin < image.width()) {
            EXPECT_FALSE(inked(image, 0, shown.leftMargin, Qt::white));
            EXPECT_FALSE(inked(image, image.width() - shown.rightMargin, image.width(), Qt::white));
            EXPECT_TRUE(inked(image, shown.leftMargin, image.width() - shown.rightMargin, Qt::white));
        } else {
            // Margins wider than the view give way to a strip of text.
            EXPECT_TRUE(inked(image, 0, image.width(), Qt::white));
        }
        EXPECT_EQ(bar.singleStep(), qRound(fontLine * shown.lineSpacing));
    }
}

// Paging up from deep inside a huge paragraph lays blocks out on their own
// until they meet the lines that come from the paragraph's start; after the
// pages have been shown, every line from the start holds as many
// characters as the first.
TEST_F(ReaderViewTest, PagingUpAHugeParagraphLeavesNoShortLine)
{
    const QString text = hugeParagraph();
    view.setText(text);
    view.setTopPosition(46000);
    grab();
    for (int page = 0; page < 400 && view.topPosition() > 0; ++page) {
        key(Qt::Key_PageUp);
        grab();
    }
    ASSERT_EQ(view.topPosition(), 0);

    view.setSelStart(0);
    key(Qt::Key_End);
    const int full = view.selStart() + 1;
    ASSERT_GT(full, 10);
    key(Qt::Key_Home);
    for (int line = 1; view.selStart() < 46000; ++line) {
        const int before = view.selStart();
        key(Qt::Key_Down);
        ASSERT_EQ(view.selStart() - before, full) << "line " << line << " at " << before;
    }
}
