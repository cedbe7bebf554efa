/*
 * Tests TReadingState, which keeps reading settings, the window place, the layout and a list of
 * book places in a UTF-8 ini file. Each test writes through Record and Save, or writes the file by
 * hand, then builds a fresh instance on the same path to see what comes back. Unknown keys and a
 * single bad value cost only that value. A file that cannot be read at all marks the state
 * Damaged, leaves every default in place, and makes Save fail until the file is readable or gone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "reader/ReadingState.h"
#include "tests/reader/ReadingLayoutPrinter.h"
#include "tests/support/TempAppDir.h"

namespace {

// Size and modified time derive from the position, so places recorded at different positions
// differ in those fields as well.
TBookPlace Place(const QString& file, int position, int encoding = TBookPlace::NoEncoding)
{
    return {file, position, encoding, 1000 + position, 1765000000000 + position};
}

} // namespace

TEST(ReadingState, PlacesWindowAndSwitchComeBackFromTheFile)
{
    TempAppDir app;
    // A name with a space, a percent sign and a newline, and a chapter rule with a percent sign,
    // must survive the ini format unchanged.
    const QString odd = app.file("名字 100% 有\n换行.txt");
    TBookPlace oddPlace = Place(odd, 7, 1);
    oddPlace.ChapterRule = QStringLiteral("数字 100%");
    {
        TReadingState state(app.file("Reading.ini"));
        state.Remember = false;
        state.StatusLine = false;
        state.ChapterTimeLeft = true;
        state.Window = {QRect(10, 20, 800, 600), true};
        state.Record(Place(app.file("a.txt"), 5));
        state.Record(oddPlace);
        state.Record(Place(app.file("a.txt"), 9)); // again: moves to the front
        ASSERT_TRUE(state.Save());
    }
    const TReadingState state(app.file("Reading.ini"));
    EXPECT_FALSE(state.Damaged());
    EXPECT_FALSE(state.Remember);
    EXPECT_FALSE(state.StatusLine);
    EXPECT_TRUE(state.ChapterTimeLeft);
    EXPECT_EQ(state.Window, (TWindowPlace{QRect(10, 20, 800, 600), true}));
    // Two entries, not three: the repeat of a.txt replaced its earlier place, and LastBook names
    // the front entry.
    ASSERT_EQ(state.Books().size(), 2u);
    EXPECT_EQ(state.Books()[0], Place(app.file("a.txt"), 9));
    EXPECT_EQ(state.Books()[1], oddPlace);
    EXPECT_EQ(state.LastBook(), app.file("a.txt"));
    ASSERT_NE(state.Find(app.path() + "./" + "a.txt"), nullptr) << "found by its absolute, clean path";
    EXPECT_TRUE(QString::fromUtf8(app.read("Reading.ini")).contains("名字")) << "UTF-8, readable";
}

TEST(ReadingState, KeepsTheLatestTwoHundredBooks)
{
    TempAppDir app;
    TReadingState state(app.file("Reading.ini"));
    // 205 records: the five oldest, 0.txt to 4.txt, are dropped, 5.txt is the oldest kept and
    // 204.txt the latest.
    for (int i = 0; i < TReadingState::MaxBooks + 5; ++i) {
        state.Record(Place(app.file(QStringLiteral("%1.txt").arg(i)), i));
    }
    ASSERT_TRUE(state.Save());
    const TReadingState read(app.file("Reading.ini"));
    ASSERT_EQ(read.Books().size(), size_t(TReadingState::MaxBooks));
    EXPECT_EQ(read.LastBook(), app.file("204.txt"));
    EXPECT_EQ(read.Find(app.file("4.txt")), nullptr);
    EXPECT_NE(read.Find(app.file("5.txt")), nullptr);
}

TEST(ReadingState, UnknownKeysAreIgnoredAndASpoiledPlaceIsDropped)
{
    TempAppDir app;
    // The [Later] section and the Future key are skipped without marking the file damaged; the
    // first book fails on its non-numeric Position and is dropped, the second is kept with its
    // encoding.
    app.write("Reading.ini", "[Reading]\nRemember=1\nFuture=yes\n[Later]\nx=1\n"
                             "[Book]\nFile=/b/one.txt\nPosition=many\n"
                             "[Book]\nFile=/b/two.txt\nPosition=12\nEncoding=2\n");
    const TReadingState state(app.file("Reading.ini"));
    EXPECT_FALSE(state.Damaged());
    ASSERT_EQ(state.Books().size(), 1u);
    EXPECT_EQ(state.Books()[0].FileName, QStringLiteral("/b/two.txt"));
    EXPECT_EQ(state.Books()[0].Position, 12);
    EXPECT_EQ(state.Books()[0].Encoding, 2);
}

// A window place that no desktop has is forgotten, the rest of the file kept.
TEST(ReadingState, WindowGeometryBeyondAnIntIsDropped)
{
    // 2147482647 + 1000 = 2147483647 still fits an int, so that rectangle is kept; one more unit
    // of width, or y at the int maximum with height 2, overflows and drops the geometry, as does a
    // zero width, while Maximized is read either way.
    const struct {
        QByteArray geometry;
        QRect expected;
    } cases[] = {
        {"-20,-30,800,600", QRect(-20, -30, 800, 600)},
        {"2147482647,0,1000,600", QRect(2147482647, 0, 1000, 600)},
        {"2147482647,0,1001,600", QRect()},
        {"0,2147483647,800,2", QRect()},
        {"10,20,0,600", QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry.toStdString());
        TempAppDir app;
        app.write("Reading.ini", "[Window]\nGeometry=" + c.geometry + "\nMaximized=1\n");
        const TReadingState state(app.file("Reading.ini"));
        EXPECT_FALSE(state.Damaged());
        EXPECT_TRUE(state.Window.Maximized);
        EXPECT_EQ(state.Window.Geometry, c.expected);
    }
}

// A damaged file starts the reader with nothing remembered, and stays as it
// is until it can be read again or is gone.
TEST(ReadingState, DamagedFileIsNeitherUsedNorWrittenOver)
{
    // Each case appends to a valid file bytes that are not UTF-8, a line with no key, NUL bytes,
    // or 2 << 20 = 2097152 filler bytes.
    const QByteArray valid = "[Reading]\nLineSpacing=2\n[Book]\nFile=/b/kept.txt\nPosition=3\n";
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"not UTF-8", valid + "[Book]\nFile=/b/\xC8\xCB.txt\n"},
        {"a line that is no setting", valid + "garbage here\n"},
        {"zero bytes", valid + QByteArray(16, '\0')},
        {"far too large", valid + QByteArray(2 << 20, ';')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppDir app;
        app.write("Reading.ini", c.bytes);
        TReadingState state(app.file("Reading.ini"));
        EXPECT_TRUE(state.Damaged());
        EXPECT_TRUE(state.Books().empty());
        EXPECT_TRUE(state.Remember);
        EXPECT_EQ(state.Layout, TReadingLayout{});
        // Save must refuse while the file is damaged and leave its bytes exactly as they were.
        state.Record(Place(app.file("new.txt"), 8));
        EXPECT_FALSE(state.Save());
        EXPECT_EQ(app.read("Reading.ini"), c.bytes);

        app.write("Reading.ini", valid); // mended by hand
        // Once the file is valid again Save merges with it: the recorded new.txt goes first and
        // kept.txt from the file stays behind it.
        EXPECT_TRUE(state.Save());
        const TReadingState mended(app.file("Reading.ini"));
        ASSERT_EQ(mended.Books().size(), 2u);
        EXPECT_EQ(mended.LastBook(), app.file("new.txt"));
        EXPECT_EQ(mended.Books()[1].FileName, QStringLiteral("/b/kept.txt"));
    }
}

TEST(ReadingState, UnreadableOrRemovedFile)
{
    TempAppDir app;
    // A directory in the file's place also counts as damaged; Save fails until it is removed, then
    // writes the recorded place.
    ASSERT_TRUE(QDir().mkpath(app.file("Reading.ini")));
    TReadingState state(app.file("Reading.ini"));
    EXPECT_TRUE(state.Damaged());
    state.Record(Place(app.file("new.txt"), 8));
    EXPECT_FALSE(state.Save());
    ASSERT_TRUE(QDir().rmdir(app.file("Reading.ini")));
    EXPECT_TRUE(state.Save()) << "written once the obstacle is gone";
    EXPECT_EQ(TReadingState(app.file("Reading.ini")).LastBook(), app.file("new.txt"));
}

TEST(ReadingState, LayoutComesBackAsWritten)
{
    TempAppDir app;
    const TReadingLayout layout{.lineSpacing = 1.8,
                                .paragraphSpacing = 0.5,
                                .leftMargin = 40,
                                .rightMargin = 120,
                                .firstLineIndent = true};
    {
        TReadingState state(app.file("Reading.ini"));
        state.Layout = layout;
        state.Record(Place(app.file("a.txt"), 5));
        ASSERT_TRUE(state.Save());
    }
    const QByteArray bytes = app.read("Reading.ini");
    // Values are written as plain numbers, with booleans as 1, each on its own line under
    // [Reading], which comes before [Window].
    for (const char* line : {"\nLineSpacing=1.8\n", "\nParagraphSpacing=0.5\n", "\nLeftMargin=40\n",
                             "\nRightMargin=120\n", "\nFirstLineIndent=1\n"}) {
        EXPECT_TRUE(bytes.contains(line)) << line;
    }
    EXPECT_LT(bytes.indexOf("LineSpacing="), bytes.indexOf("[Window]")) << "under [Reading]";
    const TReadingState state(app.file("Reading.ini"));
    EXPECT_EQ(state.Layout, layout);
    EXPECT_EQ(state.LastBook(), app.file("a.txt"));
}

// One value the reader cannot use costs that value, not the file.
TEST(ReadingState, LayoutValuesOutOfRangeOrUnreadableFallBack)
{
    const TReadingLayout defaults;
    // Ranges traced from the cases: line spacing 1.0 to 3.0, paragraph spacing 0 to 3.0, margins 0
    // to 400; values outside are clamped, while text that is no number, not finite or beyond an
    // int falls back to that field's default, and spaces around key and value are accepted.
    const struct {
        const char* what;
        QByteArray lines;
        TReadingLayout expected;
    } cases[] = {
        {"a file from before the layout", "", defaults},
        {"above the ranges", "LineSpacing=9\nParagraphSpacing=7.5\nLeftMargin=1000\nRightMargin=401\n",
         {.lineSpacing = 3.0, .paragraphSpacing = 3.0, .leftMargin = 400, .rightMargin = 400}},
        {"below the ranges", "LineSpacing=0.2\nParagraphSpacing=-1\nLeftMargin=-5\nRightMargin=-1\n",
         {.lineSpacing = 1.0, .paragraphSpacing = 0.0, .leftMargin = 0, .rightMargin = 0}},
        {"no numbers",
         "LineSpacing=abc\nParagraphSpacing=1,5\nLeftMargin=4O\nRightMargin=\nFirstLineIndent=yes\n", defaults},
        {"not finite", "LineSpacing=nan\nParagraphSpacing=inf\n", defaults},
        {"beyond an int", "LeftMargin=99999999999\nRightMargin=12\n", {.rightMargin = 12}},
        {"bad beside good, spaced", "LineSpacing = 2.5 \nParagraphSpacing=x\nFirstLineIndent = 1\n",
         {.lineSpacing = 2.5, .firstLineIndent = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppDir app;
        // The layout lines sit between a Remember setting and one book, both of which must still
        // be read, so the file as a whole is not rejected.
        app.write("Reading.ini", "[Reading]\nRemember=0\n" + c.lines + "[Book]\nFile=/b/x.txt\nPosition=3\n");
        const TReadingState state(app.file("Reading.ini"));
        EXPECT_FALSE(state.Damaged());
        EXPECT_FALSE(state.Remember);
        EXPECT_EQ(state.Books().size(), 1u);
        EXPECT_EQ(state.Layout, c.expected);
    }
}
