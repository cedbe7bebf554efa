#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <vector>

#include "view/ParagraphIndex.h"

namespace {

// A paragraph of the plain string model: its characters and its break.
struct TParagraph {
    int start;
    int contentEnd;
    int end;
    bool operator==(const TParagraph&) const = default;
};

std::vector<TParagraph> modelParagraphs(const QString& text)
{
    std::vector<TParagraph> paragraphs;
    int start = 0;
    for (int i = 0; i < text.size();) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            const int breakLength = text.mid(i, 2) == QLatin1String("\r\n") ? 2 : 1;
            paragraphs.push_back({start, i, i + breakLength});
            i += breakLength;
            start = i;
        } else {
            ++i;
        }
    }
    paragraphs.push_back({start, int(text.size()), int(text.size())});
    return paragraphs;
}

// Joins the index's blocks back into paragraphs and checks what the view
// relies on: blocks tile the text, none is longer than the limit, and no
// cut falls inside CR LF or a surrogate pair.
std::vector<TParagraph> indexParagraphs(const TParagraphIndex& index, const QString& text)
{
    EXPECT_EQ(index.textLength(), text.size());
    EXPECT_EQ(index.blockStart(0), 0);
    std::vector<TParagraph> paragraphs;
    int paragraphStart = 0;
    for (int b = 0; b < index.blockCount(); ++b) {
        const int start = index.blockStart(b);
        const int end = index.blockEnd(b);
        EXPECT_LE(index.contentLength(b), index.maxBlockLength()) << "block " << b;
        for (int i = start; i < index.contentEnd(b); ++i) {
            EXPECT_NE(text[i], u'\r') << "break inside block " << b;
            EXPECT_NE(text[i], u'\n') << "break inside block " << b;
        }
        if (start > 0 && start < text.size()) {
            EXPECT_FALSE(text[start - 1] == u'\r' && text[start] == u'\n') << "cut in CR LF at " << start;
            EXPECT_FALSE(text[start - 1].isHighSurrogate() && text[start].isLowSurrogate()) << "cut in pair at " << start;
        }
        const bool last = b == index.blockCount() - 1;
        if (index.breakLength(b) > 0 || last) {
            EXPECT_EQ(last, end == text.size() && index.breakLength(b) == 0);
            paragraphs.push_back({paragraphStart, index.contentEnd(b), end});
            paragraphStart = end;
        } else {
            EXPECT_GT(end, start) << "empty piece " << b;
        }
    }
    return paragraphs;
}

QString huge(int length)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        text += QChar(u'\u4E00' + i % 100);
    }
    return text;
}

TEST(ParagraphIndexTest, BuildMatchesTheStringModel)
{
    const QString emoji = QStringLiteral("\U0001F600");
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("a\r\nb"),
        QStringLiteral("a\nb\rc\r\nd"),
        QStringLiteral("\r\n\r\n"),
        QStringLiteral("\n\n\r"),
        QStringLiteral("\r\r\n\n\r"),
        QStringLiteral("abc\r"),
        QStringLiteral("first line\r\n\r\n\u3000\u3000second\r\n"),
        emoji.repeated(7) + QStringLiteral("\r\n") + emoji,
        QStringLiteral("aaaa ") + QStringLiteral("word ").repeated(20),
        QStringLiteral("x").repeated(12) + QStringLiteral("\n") + QStringLiteral("y").repeated(4),
        huge(10000) + QStringLiteral("\r\n") + huge(3),
    };
    for (int limit : {2, 3, 5, TParagraphIndex::DefaultMaxBlockLength}) {
        for (const QString& text : texts) {
            TParagraphIndex index(limit);
            index.build(text);
            EXPECT_EQ(indexParagraphs(index, text), modelParagraphs(text)) << "limit " << limit << " text " << text.left(40).toStdString();
            for (int p = 0; p <= text.size(); ++p) {
                const int b = index.blockAt(p);
                ASSERT_LE(index.blockStart(b), p);
                const bool last = b == index.blockCount() - 1;
                ASSERT_TRUE(last || p < index.blockEnd(b)) << "position " << p;
            }
        }
    }
}

TEST(ParagraphIndexTest, PieceOfExactlyTheLimitKeepsItsBreak)
{
    // A cut just before a break would show as an empty line.
    TParagraphIndex index(4);
    index.build(QStringLiteral("abcd\r\nef"));
    ASSERT_EQ(index.blockCount(), 2);
    EXPECT_EQ(index.breakLength(0), 2);
    EXPECT_EQ(index.blockStart(1), 6);
}

TEST(ParagraphIndexTest, HugeParagraphIsCutAfterABlankNearTheLimit)
{
    TParagraphIndex index(64);
    const QString text = QStringLiteral("x").repeated(60) + QStringLiteral(" ") + QStringLiteral("y").repeated(100);
    index.build(text);
    EXPECT_EQ(index.blockStart(1), 61);
}

// A cut inside a long paragraph moves to where the lines wrap; a paragraph
// break never moves, no block is left empty or grows past twice the limit,
// and the cuts go back to where they were cut.
TEST(ParagraphIndexTest, CutsMoveWithinTheirParagraphAndGoBack)
{
    TParagraphIndex index(10);
    const QString text = QStringLiteral("x").repeated(35) + QStringLiteral("\r\n") + QStringLiteral("y").repeated(5);
    index.build(text);
    ASSERT_EQ(index.blockCount(), 5); // 0, 10, 20, 30 | 37
    const struct {
        int block;
        int start;
        bool moves;
    } cases[] = {
        {1, 7, true},    // back into the block before
        {1, 13, true},   // on into its own block
        {2, 13, false},  // would leave block 1 empty
        {0, 3, false},   // the first block starts the text
        {4, 36, false},  // after a paragraph break
        {3, 31, true},   // the last piece of the paragraph
        {3, 35, false},  // would leave it empty
        {2, 39, false},  // beyond the paragraph
    };
    for (const auto& c : cases) {
        const int was = index.blockStart(c.block);
        EXPECT_EQ(index.moveCut(c.block, c.start), c.moves) << c.block << " to " << c.start;
        if (c.moves) {
            EXPECT_EQ(index.blockStart(c.block), c.start);
            EXPECT_EQ(index.blockAt(c.start), c.block);
        } else {
            EXPECT_EQ(index.blockStart(c.block), was);
        }
    }
    TParagraphIndex wide(10);
    wide.build(QStringLiteral("z").repeated(60));
    ASSERT_TRUE(wide.moveCut(2, 29));
    EXPECT_FALSE(wide.moveCut(1, 25)) << "block 0 would hold more than twice the limit";
    EXPECT_TRUE(wide.moveCut(1, 20));

    index.restoreCuts();
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(index.blockStart(b), 10 * b);
    }
    EXPECT_EQ(index.blockStart(4), 37);
}

// Random edits anywhere, including ones that join or split CR LF and
// surrogate pairs, keep the index equal to a fresh build's paragraphs.
TEST(ParagraphIndexTest, EditsKeepTheIndexRight)
{
    const std::vector<QString> pieces = {
        QStringLiteral("a"), QStringLiteral("bc"), QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n"),
        QStringLiteral(" "), QStringLiteral("\U0001F600"), QString(QChar(0xD83D)), QString(QChar(0xDE00)),
        QStringLiteral("longer text without breaks"), QString(),
    };
    std::mt19937 random(20240611);
    for (int limit : {3, 7}) {
        TParagraphIndex index(limit);
        QString text = QStringLiteral("start\r\nof the text\rand\nmore");
        index.build(text);
        for (int round = 0; round < 3000; ++round) {
            const int position = std::uniform_int_distribution<int>(0, int(text.size()))(random);
            const int removed = std::uniform_int_distribution<int>(0, std::min<int>(4, int(text.size()) - position))(random);
            const QString& inserted = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
            text.replace(position, removed, inserted);
            const TBlockChange change = index.update(text, position, removed, int(inserted.size()));
            ASSERT_EQ(indexParagraphs(index, text), modelParagraphs(text))
                << "round " << round << " at " << position << " removed " << removed;
            ASSERT_GE(change.first, 0);
            if (text.size() > 400) {
                text = text.left(50);
                index.build(text);
            }
        }
    }
}

TEST(ParagraphIndexTest, EditThatDoesNotFitIsRefused)
{
    TParagraphIndex index;
    index.build(u"abc");
    EXPECT_THROW(index.update(u"abcd", 2, 2, 3), std::invalid_argument);
    EXPECT_THROW(index.update(u"abcd", 0, 0, 2), std::invalid_argument);
    EXPECT_EQ(index.textLength(), 3);
}

} // namespace
