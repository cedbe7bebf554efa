#include <gtest/gtest.h>

#include <QFont>
#include <QTextLayout>
#include <set>
#include <vector>

#include "ReaderViewFixture.h"
#include "view/BlockLayouts.h"
#include "view/PageMap.h"
#include "view/ParagraphIndex.h"

using readerview_test::corpus;
using readerview_test::hugeParagraph;

namespace {

// How a book is set on its pages in one case of the table.
struct TSetting {
    int fontPixels;
    double lineSpacing;
    double paragraphSpacing;
    bool indent;
    int width;
    int pageHeight;
};

// A text laid out as the paged view lays it out, with small blocks so that
// paragraphs are cut often, and its pages.
struct TPaged {
    QString text;
    TParagraphIndex index{256};
    TBlockLayouts layouts{text, index};
    TPageMap pages{index, layouts};

    TPaged(QString pagedText, const TSetting& setting, std::vector<int> breaks = {})
        : text(std::move(pagedText))
    {
        index.build(text);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(setting.fontPixels);
        layouts.setWidth(setting.width);
        layouts.setFont(font);
        layouts.setSpacing(setting.lineSpacing, setting.paragraphSpacing);
        layouts.setFirstLineIndent(setting.indent);
        pages.setHeight(setting.pageHeight);
        pages.setBreaks(std::move(breaks));
    }

    std::vector<TPage> forwardFrom(TPage page)
    {
        std::vector<TPage> visited{page};
        while (const auto next = pages.next(visited.back())) {
            visited.push_back(*next);
        }
        return visited;
    }

    std::vector<TPage> backwardFrom(TPage page)
    {
        std::vector<TPage> visited{page};
        while (const auto previous = pages.previous(visited.back())) {
            visited.push_back(*previous);
        }
        return {visited.rbegin(), visited.rend()};
    }

    // Every line start of the text, from the layouts as they stand.
    std::vector<int> allLineStarts()
    {
        std::vector<int> starts;
        for (int block = 0; block < index.blockCount(); ++block) {
            const QTextLayout& layout = layouts.layout(block);
            for (int i = 0; i < layout.lineCount(); ++i) {
                starts.push_back(index.blockStart(block) + layout.lineAt(i).textStart());
            }
        }
        return starts;
    }

    // The line starts of the pages, in order, each checked to fit.
    std::vector<int> pageLineStarts(const std::vector<TPage>& visited, int pageHeight)
    {
        std::vector<int> starts;
        for (const TPage& page : visited) {
            const std::vector<TPageMap::TLine> lines = pages.lines(page);
            EXPECT_FALSE(lines.empty());
            if (lines.size() > 1) {
                EXPECT_LE(lines.back().top + layouts.lineHeight(), pageHeight) << "a line is cut at " << page.start;
            }
            for (const TPageMap::TLine& line : lines) {
                starts.push_back(pages.startOf(line));
            }
            EXPECT_EQ(starts[starts.size() - lines.size()], page.start);
        }
        return starts;
    }
};

QString shortLines()
{
    QString text;
    for (int i = 0; i < 300; ++i) {
        text += QStringLiteral("第%1行，短句。\r\n").arg(i);
    }
    return text;
}

QString blankRuns()
{
    QString text;
    for (int i = 0; i < 40; ++i) {
        text += QStringLiteral("　　一段文字，后面跟着好几行空行。") + QString(i % 7, u'\n');
    }
    return text + QStringLiteral("\n\n\n");
}

QString chapters(std::vector<int>& starts)
{
    QString text;
    for (int chapter = 1; chapter <= 12; ++chapter) {
        starts.push_back(static_cast<int>(text.size()));
        text += QStringLiteral("第%1章 标题\n").arg(chapter);
        text += corpus().mid(chapter * 997, 300 + chapter * 211) + u'\n';
    }
    return text;
}

const std::vector<TSetting> kSettings = {
    {16, 1.0, 0.0, false, 400, 300},
    {12, 1.5, 0.5, true, 260, 170},
    {36, 2.0, 1.0, false, 700, 500},
    {20, 3.0, 3.0, true, 150, 90},
    // A page lower than one line still shows a line at a time.
    {24, 1.0, 0.0, false, 300, 10},
};

} // namespace

// Turning forward to the end and back to the start visits the same pages;
// they cover every line of the text exactly once, each page starting at a
// line start, and none cuts a line at its bottom.
TEST(PageMapTest, PagesPartitionTheLinesTheSameWayForwardAndBack)
{
    std::vector<int> chapterStarts;
    const QString chapterText = chapters(chapterStarts);
    const std::vector<std::pair<const char*, QString>> texts = {
        {"short lines", shortLines()},
        {"one huge paragraph", hugeParagraph().left(20000)},
        {"blank runs", blankRuns()},
        {"corpus", corpus().left(30000)},
        {"chapters", chapterText},
        {"empty", QString()},
    };
    for (const TSetting& setting : kSettings) {
        for (const auto& [name, text] : texts) {
            SCOPED_TRACE(::testing::Message() << name << ", font " << setting.fontPixels << ", page "
                                              << setting.width << "x" << setting.pageHeight);
            TPaged paged(text, setting);
            const std::vector<TPage> forward = paged.forwardFrom(paged.pages.pageAt(0));
            ASSERT_EQ(forward.front().start, 0);
            ASSERT_EQ(forward.back().end, paged.pages.textEnd());
            for (size_t i = 1; i < forward.size(); ++i) {
                ASSERT_EQ(forward[i - 1].end, forward[i].start);
            }
            EXPECT_EQ(paged.backwardFrom(forward.back()), forward);
            EXPECT_EQ(paged.pageLineStarts(forward, setting.pageHeight), paged.allLineStarts());
        }
    }
}

// A page turned to from the one before is full: the line after it would
// not fit, unless a chapter begins there.
TEST(PageMapTest, PagesAreFullAndChaptersBeginPages)
{
    std::vector<int> chapterStarts;
    const QString text = chapters(chapterStarts);
    for (const TSetting& setting : kSettings) {
        TPaged paged(text, setting, chapterStarts);
        const std::vector<TPage> forward = paged.forwardFrom(paged.pages.pageAt(0));
        const std::set<int> starts = [&] {
            std::set<int> set;
            for (const TPage& page : forward) {
                set.insert(page.start);
            }
            return set;
        }();
        for (const int chapter : chapterStarts) {
            EXPECT_TRUE(starts.contains(chapter)) << "chapter at " << chapter;
        }
        for (size_t i = 0; i + 1 < forward.size(); ++i) {
            if (std::find(chapterStarts.begin(), chapterStarts.end(), forward[i].end) != chapterStarts.end()) {
                continue;
            }
            std::vector<TPageMap::TLine> lines = paged.pages.lines({forward[i].start, forward[i + 1].end});
            const auto shown = paged.pages.lines(forward[i]).size();
            ASSERT_GT(lines.size(), shown);
            EXPECT_GT(lines[shown].top + paged.layouts.lineHeight(), setting.pageHeight) << "page " << i << " not full";
        }
        EXPECT_EQ(paged.backwardFrom(forward.back()), forward);
    }
}

// A jump lands on a page holding the position; from there, back to the
// start and on to the end, the pages still partition the lines.
TEST(PageMapTest, JumpsLandOnThePageHoldingThePosition)
{
    const TSetting setting = kSettings[1];
    for (const QString& text : {corpus().left(200000), hugeParagraph()}) {
        TPaged paged(text, setting);
        for (const int position : {150000, 40000, 41000, 7, int(text.size())}) {
            const TPage page = paged.pages.pageAt(position);
            EXPECT_LE(page.start, std::min<int>(position, text.size()));
            EXPECT_GT(page.end, std::min<int>(position, text.size()));
            EXPECT_EQ(paged.pages.pageAt(page.start), page);
            EXPECT_EQ(paged.pages.pageAt(page.end - 1), page);
        }
        const TPage landed = paged.pages.pageAt(100000);
        std::vector<TPage> all = paged.backwardFrom(landed);
        all.pop_back();
        const std::vector<TPage> rest = paged.forwardFrom(landed);
        all.insert(all.end(), rest.begin(), rest.end());
        ASSERT_EQ(all.front().start, 0);
        EXPECT_EQ(paged.pageLineStarts(all, setting.pageHeight), paged.allLineStarts());
        EXPECT_EQ(paged.forwardFrom(all.front()), all);
    }
}
