#include <gtest/gtest.h>

#include <QFile>
#include <random>

#include "tests/transform/ShownTextChecks.h"
#include "transform/ScriptConverter.h"
#include "transform/TextTransform.h"

namespace {

// Drops every '#', shows every '@' as "<>": a step that changes lengths
// both ways, as cleaning does.
class TMarkStep : public TTextStep {
public:
    bool applyChanged(QStringView lines, QString& out, TPositionMap::TBuilder& map) const override
    {
        for (const QChar c : lines) {
            if (c == u'#') {
                map.add(1, 0);
            } else if (c == u'@') {
                out += QStringLiteral("<>");
                map.add(1, 2);
            } else {
                out += c;
                map.keep(1);
            }
        }
        return true;
    }
};

// The corpus with marks sprinkled over it and runs of blank lines.
QString MarkedBook()
{
    QString text = Corpus(2'500'000);
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
        const qsizetype at = random() % text.size();
        const int kind = static_cast<int>(random() % 3);
        text.insert(at, kind == 0 ? QStringLiteral("#") : kind == 1 ? QStringLiteral("@") : QStringLiteral("\n\n\n"));
    }
    return text;
}

TTextTransform ConvertAndMark()
{
    return TTextTransform({TScriptConverter::For(TScript::Traditional), std::make_shared<TMarkStep>()});
}

// Whatever the place, the first look and the whole made from it are what
// one pass over the whole book makes, positions included.
TEST(TextTransform, WholeMadeFromFirstLookIsOnePassOverTheBook)
{
    const QString book = MarkedBook();
    const TTextTransform transform = ConvertAndMark();
    const TShownText expected = transform.apply(book);
    for (const int place : {0, 1234, static_cast<int>(book.size() / 2), static_cast<int>(book.size() - 10)}) {
        SCOPED_TRACE(place);
        const TShownText first = transform.around(book, place);
        ASSERT_TRUE(first.isPartial());
        // The page at the place is already shown as it will be.
        const int shownPlace = first.toShown(place);
        EXPECT_EQ(first.Text.mid(shownPlace, 200), expected.Text.mid(expected.toShown(place), 200));
        const std::atomic<bool> cancel{false};
        const std::optional<TShownText> whole = transform.complete(first, cancel);
        ASSERT_TRUE(whole);
        ExpectSameShownText(*whole, expected, static_cast<int>(book.size()), 997);
    }
}

TEST(TextTransform, NothingIsDoneWithoutSteps)
{
    const QString book = Corpus(10000);
    const TShownText first = TTextTransform().around(book, 500);
    EXPECT_FALSE(first.isPartial());
    EXPECT_EQ(first.Text, book);
    EXPECT_TRUE(first.Text.isSharedWith(book)) << "no copy of the book";
    EXPECT_EQ(first.toShown(500), 500);
}

TEST(TextTransform, StopsWhenCancelled)
{
    const TTextTransform transform = ConvertAndMark();
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(transform.complete(transform.around(MarkedBook(), 0), cancel));
}

TEST(TextTransform, CutsBetweenLinesAndNeverInsideBlankRuns)
{
    struct TCase {
        const char* Text;
        int At;
        int After;
        int Before;
    };
    const TCase cases[] = {
        {"ab\ncd", 1, 3, 0},
        {"ab\n\n\ncd", 1, 5, 0},
        {"ab\n\n\ncd", 4, 5, 0},
        {"ab\r\n\r\ncd\n", 3, 6, 0},
        {"ab\ncd\nef", 5, 6, 3},
        {"abcdef", 2, 6, 0},
        // Lines of spaces, tabs and ideographic spaces are blank too.
        {"ab\n \t\n\u3000\ncd", 1, 8, 0},
        {"ab\n  x\ncd", 1, 3, 0},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(TTextTransform::CutAfter(text, c.At, 100), c.After) << c.Text;
        EXPECT_EQ(TTextTransform::CutBefore(text, c.At, 100), c.Before) << c.Text;
    }
    // A line longer than the reach is cut where asked.
    const QString longLine(1000, u'x');
    EXPECT_EQ(TTextTransform::CutAfter(longLine, 10, 100), 10);
    EXPECT_EQ(TTextTransform::CutBefore(longLine, 500, 100), 500);
}

} // namespace
