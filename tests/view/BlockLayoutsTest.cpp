#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QtMath>
#include <set>
#include <vector>

#include "ReaderViewFixture.h"
#include "view/BlockLayouts.h"
#include "view/ParagraphIndex.h"

using readerview_test::hugeParagraph;

namespace {

QFont pixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// A text with its index and layouts, as the view keeps them.
struct TLaidOut {
    QString text;
    TParagraphIndex index;
    TBlockLayouts layouts{text, index};

    TLaidOut(QString laidOutText, const QFont& font, int width)
        : text(std::move(laidOutText))
    {
        index.build(text);
        layouts.setWidth(width);
        layouts.setFont(font);
    }

    // The characters of every line of blocks [first, last], in order.
    std::vector<int> lineLengths(int first, int last)
    {
        std::vector<int> lengths;
        for (int b = first; b <= last; ++b) {
            const QTextLayout& layout = layouts.layout(b);
            for (int i = 0; i < layout.lineCount(); ++i) {
                lengths.push_back(layout.lineAt(i).textLength());
            }
        }
        return lengths;
    }
};

} // namespace

// A line holding a character the chosen face lacks is drawn from another,
// taller face; it still stands on a row of the chosen font's pitch with its
// baseline where every other line has it.
TEST(BlockLayoutsTest, EveryLineStandsOnARowOfTheChosenFont)
{
    QString text;
    for (int i = 0; i < 12; ++i) {
        text += QStringLiteral("plain words only here, ") + (i % 3 == 0 ? QStringLiteral("爲了中文 ") : QString());
    }
    text += QStringLiteral("\r\n第二段 second paragraph\r\nlatin\n");
    const QFont font = pixelFont(QStringLiteral("DejaVu Sans"), 16);
    const QFontMetricsF metrics(font);
    const int fontLine = qCeil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()));

    for (const double spacing : {1.0, 1.8, 3.0}) {
        SCOPED_TRACE(spacing);
        TLaidOut laid(text, font, 230);
        laid.layouts.setSpacing(spacing, 0.5);
        const int pitch = laid.layouts.lineHeight();
        EXPECT_EQ(pitch, qRound(fontLine * spacing));
        std::set<qreal> ascents;
        std::set<qreal> baselines;
        for (int b = 0; b < laid.index.blockCount(); ++b) {
            const QTextLayout& layout = laid.layouts.layout(b);
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                ascents.insert(line.ascent());
                baselines.insert(line.y() + line.ascent() - laid.layouts.lineTop(i));
            }
            const int gap = laid.index.breakLength(b) > 0 ? qRound(fontLine * 0.5) : 0;
            EXPECT_EQ(laid.layouts.height(b), layout.lineCount() * pitch + gap) << "block " << b;
        }
        ASSERT_GE(ascents.size(), 2u) << "no line was drawn from a taller face";
        EXPECT_EQ(baselines.size(), 1u);
    }
}

// A paragraph far longer than a block reads as one: every line but its last
// is full, however the blocks come to be laid out. The paragraph's
// characters all have one width, so a full line holds a fixed count.
TEST(BlockLayoutsTest, LongParagraphWrapsAcrossItsCuts)
{
    struct TOrder {
        const char* name;
        std::vector<int> blocks; // laid out in this order; -1 stands for the paragraph's last
        int checkFrom;           // the blocks whose lines must be full
        int checkTo;
    };
    const std::vector<TOrder> orders = {
        {"from the top down", {}, 0, -1},
        {"near the start, then down, then up", {12, 13, 14, 15, 16, 17, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 0, 17},
        {"far in, then down", {22, 23, 24, 25, 26, 27, 28, 29, -1}, 22, -1},
        {"at the end, then up", {-1, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18}, 18, -1},
        {"far in, then up to the start", {22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 0, 22},
    };
    const QString text = hugeParagraph() + QStringLiteral("\r\n后记");
    for (const int width : {397, 640}) {
        for (const int pixels : {16, 23}) {
            for (const TOrder& order : orders) {
                SCOPED_TRACE(testing::Message() << order.name << ", width " << width << ", " << pixels << " px");
                TLaidOut laid(text, pixelFont(QStringLiteral("WenQuanYi Micro Hei"), pixels), width);
                const int last = laid.index.blockCount() - 2;
                ASSERT_EQ(last, 29);
                if (order.blocks.empty()) {
                    for (int b = 0; b <= last; ++b) {
                        laid.layouts.layout(b);
                    }
                }
                for (const int b : order.blocks) {
                    laid.layouts.layout(b == -1 ? last : b);
                }
                laid.layouts.realign(); // as the view does before it paints
                std::vector<int> lengths = laid.lineLengths(order.checkFrom, order.checkTo == -1 ? last : order.checkTo);
                if (order.checkTo == -1) {
                    lengths.pop_back(); // the paragraph's own last line
                }
                const int full = laid.lineLengths(0, 0).front();
                for (std::size_t i = 0; i < lengths.size(); ++i) {
                    ASSERT_EQ(lengths[i], full) << "line " << i;
                }
                for (int b = 0; b < laid.index.blockCount(); ++b) {
                    ASSERT_LE(laid.index.contentLength(b), 2 * laid.index.maxBlockLength());
                }
            }
        }
    }
}

// With the indent on, every paragraph's first visible character stands two
// ideographs in, whatever blanks the file put before it; the text after a
// cut in a long paragraph is no new paragraph and is not indented.
TEST(BlockLayoutsTest, FirstLineIndentReplacesTheFilesBlanks)
{
    const QString paragraphs[] = {
        QStringLiteral("\u3000\u3000全角空格起头的一段文字"),
        QStringLiteral("    四个半角空格起头"),
        QStringLiteral("没有空格的一段"),
        QStringLiteral("\t制表符起头"),
        QStringLiteral(" \u3000 混合的空白"),
    };
    QString text;
    for (const QString& paragraph : paragraphs) {
        text += paragraph + QStringLiteral("\r\n");
    }
    text += hugeParagraph();
    const QFont font = pixelFont(QStringLiteral("WenQuanYi Micro Hei"), 20);
    const qreal ideograph = QFontMetricsF(font).horizontalAdvance(QStringLiteral("中"));
    const int width = 300;

    TLaidOut laid(text, font, width);
    laid.layouts.setFirstLineIndent(true);
    for (int b = 0; b < 5; ++b) {
        const QTextLayout& layout = laid.layouts.layout(b);
        int blanks = 0;
        while (layout.text()[blanks].isSpace()) {
            ++blanks;
        }
        const QTextLine first = layout.lineAt(0);
        EXPECT_NEAR(first.cursorToX(blanks), 2 * ideograph, 0.5) << "paragraph " << b;
        EXPECT_LE(first.cursorToX(first.textStart() + first.textLength()), width + 0.5) << "paragraph " << b;
    }
    const QTextLayout& cut = laid.layouts.layout(6);
    EXPECT_EQ(cut.lineAt(0).x(), 0) << "a cut is not a paragraph";

    laid.layouts.setFirstLineIndent(false);
    EXPECT_EQ(laid.layouts.layout(2).lineAt(0).cursorToX(0), 0);
    EXPECT_NEAR(laid.layouts.layout(1).lineAt(0).cursorToX(4), QFontMetricsF(font).horizontalAdvance(QStringLiteral("    ")), 0.5);
}
