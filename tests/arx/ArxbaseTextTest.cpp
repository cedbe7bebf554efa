/*
 * Table-driven checks of the arx text, flag, bit, SQL and unit helpers, each case paired with the
 * exact result it must give. Chinese inputs show that the string helpers work on QString
 * characters, and failure paths are checked by the exception type and value thrown.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <climits>
#include <stdexcept>

#include "arx/Arxbase.h"
#include "tests/support/QtPrinters.h"

namespace {

// Each match is replaced once, left to right, and scanning resumes after it. In "aaa" the first
// "aa" becomes "b" and the lone "a" stays, giving "ba". An empty pattern changes nothing, a
// replacement containing the pattern is not scanned again, and matching is case-sensitive.
TEST(Replace, LeftToRightWithoutOverlapsOrRescanning)
{
    const struct {
        const char* s;
        const char* old;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"aaa", "", "b", "aaa"},
        {"abab", "ab", "abab", "abababab"},
        {"Abc abc", "abc", "x", "Abc x"},
        {"", "a", "b", ""},
        {"a.b.c", ".", "", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arx::Replace(c.s, c.old, c.replacement), QString(c.result)) << c.s << " / " << c.old;
    }
    EXPECT_EQ(arx::Replace(QStringLiteral("书名：书名"), QStringLiteral("书名"), QStringLiteral("标题")),
              QStringLiteral("标题：标题"));
}

TEST(AppendStr, WrapsOnBothSides)
{
    EXPECT_EQ(arx::AppendStr("", "*"), "**");
    EXPECT_EQ(arx::AppendStr("name", "\""), "\"name\"");
    EXPECT_EQ(arx::AppendStr("x", ""), "x");
}

// Non-strict mode also splits at spaces and trims items, while strict mode splits only at the
// delimiter and keeps spaces. Double quotes group text, a doubled quote inside them is one quote,
// and an unclosed quote runs to the end. A trailing delimiter yields an empty last item, but in
// non-strict mode one followed only by a space does not.
TEST(DelimitedText, SplitsByTheStringListRules)
{
    const struct {
        const char* text;
        bool strict;
        QStringList items;
    } cases[] = {
        {"a,b,c", false, {"a", "b", "c"}},
        {"", false, {}},
        {"   ", false, {}},
        {"  a , b ", false, {"a", "b"}},
        {"a b,c", false, {"a", "b", "c"}},
        {"a b,c", true, {"a b", "c"}},
        {" a , b ", true, {" a ", " b "}},
        {"a,,b", false, {"a", "", "b"}},
        {"a,", false, {"a", ""}},
        {"a, ", false, {"a"}},
        {"a, ", true, {"a", " "}},
        {",", true, {"", ""}},
        {"\"a b\",c", false, {"a b", "c"}},
        {"\"a,b\",c", true, {"a,b", "c"}},
        {"\"say \"\"hi\"\"\"", false, {"say \"hi\""}},
        {"\"open, rest", false, {"open, rest"}},
        {"\"a\"b,c", false, {"a", "b", "c"}},
        {"\"\",x", false, {"", "x"}},
    };
    for (const auto& c : cases) {
        // Starting from a non-empty list shows that the call replaces the contents rather than
        // appending to them.
        QStringList list{"stale"};
        arx::GetDelimiterText(&list, c.text, u',', c.strict);
        EXPECT_EQ(list, c.items) << '[' << c.text << "] strict=" << c.strict;
    }
    QStringList list;
    arx::GetDelimiterText(&list, QStringLiteral("第一章;第二章"), u';');
    EXPECT_EQ(list, QStringList({QStringLiteral("第一章"), QStringLiteral("第二章")}));
}

TEST(DelimitedText, JoinsWithoutQuotingOrTrailingDelimiter)
{
    QStringList items{"a", "b", "c"};
    EXPECT_EQ(arx::SetDelimiterText(&items, u';'), "a;b;c");
    QStringList spaced{"a b", "", "c"};
    EXPECT_EQ(arx::SetDelimiterText(&spaced, u','), "a b,,c");
    QStringList empty;
    EXPECT_EQ(arx::SetDelimiterText(&empty, u';'), "");
    // A null list gives an empty string instead of failing.
    EXPECT_EQ(arx::SetDelimiterText(nullptr, u';'), "");
}

TEST(Flags, BoolsCharsAndBits)
{
    EXPECT_EQ(arx::BoolToInt(true), 1);
    EXPECT_EQ(arx::BoolToInt(false), 0);
    EXPECT_EQ(arx::BoolToChar(true), '1');
    EXPECT_EQ(arx::BoolToChar(false), '0');
    // Only '0' reads as false; every other character, the null character included, reads as true.
    EXPECT_FALSE(arx::CharToBool('0'));
    for (char c : {'1', 'x', '\0', ' '}) {
        EXPECT_TRUE(arx::CharToBool(c)) << int(c);
    }
}

TEST(BitToInt, ReadsBaseTwoAndThrowsMinusOneOnOtherCharacters)
{
    EXPECT_EQ(arx::BitToInt("101"), 5);
    EXPECT_EQ(arx::BitToInt(""), 0);
    EXPECT_EQ(arx::BitToInt("0001"), 1);
    // Thirty-one ones fill every bit below the sign bit; a leading 1 followed by 31 zeros lands in
    // the sign bit, giving INT_MIN.
    EXPECT_EQ(arx::BitToInt(QString(31, u'1')), INT_MAX);
    EXPECT_EQ(arx::BitToInt("1" + QString(31, u'0')), INT_MIN);
    // The 33rd digit pushes the leading 1 out.
    EXPECT_EQ(arx::BitToInt("1" + QString(31, u'0') + "1"), 1);
    // Any character other than 0 or 1, leading and trailing spaces included, makes BitToInt throw
    // the int -1 rather than an exception object.
    for (const char* bad : {"102", " 1", "1 ", "x"}) {
        try {
            arx::BitToInt(bad);
            ADD_FAILURE() << "no throw for " << bad;
        } catch (int code) {
            EXPECT_EQ(code, -1) << bad;
        }
    }
}

TEST(Is2N, ExactlyOneBitSet)
{
    // INT_MIN counts as a power of two here because only its sign bit is set; 0, -1 and INT_MAX do
    // not.
    for (int n : {1, 2, 1024, 1 << 30, INT_MIN}) {
        EXPECT_TRUE(arx::Is2N(n)) << n;
    }
    for (int n : {0, 3, 6, -1, INT_MAX, -2}) {
        EXPECT_FALSE(arx::Is2N(n)) << n;
    }
}

TEST(Sql, BuildsTheFourStatements)
{
    QStringList fields{"name", "author"};
    QStringList values{"A", "B"};
    EXPECT_EQ(arx::SqlMakeValues(&fields), "name,author");
    EXPECT_EQ(arx::SqlMakeInsert("book", &fields, &values), "INSERT INTO book (name,author) VALUES ('A','B');");
    EXPECT_EQ(arx::SqlMakeSelect("book", &fields, "id=1", "name"), "SELECT name,author FROM book WHERE id=1 ORDER BY name;");
    EXPECT_EQ(arx::SqlMakeSelect("book", &fields, "", ""), "SELECT name,author FROM book;");
    EXPECT_EQ(arx::SqlMakeSelect("book", &fields, "", "name"), "SELECT name,author FROM book ORDER BY name;");
    EXPECT_EQ(arx::SqlMakeUpdate("book", &fields, &values, "id=1"), "UPDATE book SET name='A',author='B' WHERE id=1;");
    EXPECT_EQ(arx::SqlMakeDelete("book", ""), "DELETE FROM book;");
    EXPECT_EQ(arx::SqlMakeDelete("book", "id=1"), "DELETE FROM book WHERE id=1;");

    QStringList one{"name"};
    QStringList more{"A", "extra"};
    // The SET pairs follow the field list, so a surplus value is left out.
    EXPECT_EQ(arx::SqlMakeUpdate("book", &one, &more, ""), "UPDATE book SET name='A';") << "pairs come from Fields";
    QStringList single{"%1"};
    EXPECT_EQ(arx::SqlMakeInsert("t%2", &single, &single), "INSERT INTO t%2 (%1) VALUES ('%1');")
        << "texts go in verbatim";
}

// A missing field or value surfaces as std::out_of_range whose message starts with "List index out
// of bounds", for a null list as for an empty one.
TEST(Sql, MissingItemsAreListIndexErrors)
{
    QStringList empty;
    QStringList fields{"name", "author"};
    QStringList oneValue{"A"};
    const auto expectIndexError = [](const auto& build, const char* what) {
        try {
            build();
            ADD_FAILURE() << "no error for " << what;
        } catch (const std::out_of_range& error) {
            EXPECT_TRUE(QString(error.what()).startsWith("List index out of bounds")) << error.what();
        }
    };
    expectIndexError([&] { arx::SqlMakeValues(&empty); }, "values of an empty list");
    expectIndexError([&] { arx::SqlMakeValues(nullptr); }, "values of no list");
    expectIndexError([&] { arx::SqlMakeInsert("t", &empty, &oneValue); }, "insert without fields");
    expectIndexError([&] { arx::SqlMakeInsert("t", &fields, &empty); }, "insert without values");
    expectIndexError([&] { arx::SqlMakeSelect("t", &empty, "", ""); }, "select without fields");
    expectIndexError([&] { arx::SqlMakeUpdate("t", &empty, &oneValue, ""); }, "update without fields");
    expectIndexError([&] { arx::SqlMakeUpdate("t", &fields, &oneValue, ""); }, "update with a short value list");
}

TEST(Units, MillimetresAndPixels)
{
    EXPECT_DOUBLE_EQ(arx::MmToPixel(25.4, 96), 96);
    // The result is mm × dpi / 25.4, so swapping the two arguments gives the same number: 96 ×
    // 25.4 / 25.4 = 96.
    EXPECT_DOUBLE_EQ(arx::MmToPixel(96, 25.4), 96);
    EXPECT_DOUBLE_EQ(arx::MmToPixel(210, 300), 210 * 300 / 25.4);
    EXPECT_DOUBLE_EQ(arx::PixelToMm(96, 96), 25.4);
    EXPECT_DOUBLE_EQ(arx::PixelToMm(300, arx::MmToPixel(210, 300)), 210);
}

} // namespace
