/*
 * Tests the reading statistics kept in a real library database in a temporary directory. It checks
 * per-day and per-period sums, the busiest books, reading speed and finish estimates,
 * all-or-nothing writes and the CSV export. The fixture builds a library and a `TReadingStats`
 * over it, and `Book` adds a text file to the library and returns its id.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "library/Library.h"
#include "library/ReadingStats.h"
#include "library/Sqlite.h"
#include "tests/support/TempAppDir.h"

namespace {

constexpr qint64 kMinute = 60 * 1000;
const QDate kToday(2026, 12, 9); // a Wednesday

} // namespace

class ReadingStatsTest : public ::testing::Test {
protected:
    // Writes `<name>.txt` with the name as its first line and records it. The `BookId` result is
    // dereferenced unchecked, which relies on `Record` having stored the path.
    qint64 Book(const QString& name, double percent = 0)
    {
        const QString path = app.write(name + QStringLiteral(".txt"), (name + QStringLiteral("\n正文")).toUtf8());
        TBookPlace place;
        place.FileName = path;
        place.Percent = percent;
        EXPECT_TRUE(library.Record(place));
        return *library.BookId(path);
    }

    TempAppDir app;
    TLibrary library{app.file("Library.db")};
    TReadingStats stats{library};
};

TEST_F(ReadingStatsTest, PortionsAddUpPerBookAndDayAndSumOverPeriods)
{
    const qint64 a = Book(QStringLiteral("甲"));
    const qint64 b = Book(QStringLiteral("乙"));
    // Portions are book, day, milliseconds, characters and sittings. The next `Add` lands on the
    // same book and day as the first portion here, so it adds to it: 10 + 2 = 12 minutes.
    ASSERT_TRUE(stats.Add({{a, kToday, 10 * kMinute, 3000, 1}, {b, kToday, 5 * kMinute, 1000, 1},
                           {a, kToday.addDays(-3), 20 * kMinute, 6000, 2}, {a, kToday.addDays(-40), kMinute, 10, 1}}));
    ASSERT_TRUE(stats.Add({{a, kToday, 2 * kMinute, 600, 0}}));

    // Today: 12 + 5 = 17 minutes, 3000 + 600 + 1000 = 4600 characters and 1 + 0 + 1 = 2 sittings.
    // The last field grows with each distinct day read: one for today, two with three days ago,
    // three with forty days ago.
    EXPECT_EQ(stats.Sum(kToday, kToday), (TReadingSum{17 * kMinute, 4600, 2, 1}));
    EXPECT_EQ(stats.Sum(kToday.addDays(-6), kToday), (TReadingSum{37 * kMinute, 10600, 4, 2}));
    EXPECT_EQ(stats.SumOfAll(), (TReadingSum{38 * kMinute, 10610, 5, 3}));

    // One row per day with every book summed and a book id of 0, oldest first. The day forty days
    // back lies outside the thirty-day range.
    const std::vector<TReadingPortion> days = stats.Days(kToday.addDays(-29), kToday);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0], (TReadingPortion{0, kToday.addDays(-3), 20 * kMinute, 6000, 2}));
    EXPECT_EQ(days[1], (TReadingPortion{0, kToday, 17 * kMinute, 4600, 2}));

    // Book a ranks first with 10 + 2 + 20 + 1 = 33 minutes and 1 + 0 + 2 + 1 = 4 sittings,
    // spanning forty days ago to today.
    const std::vector<TBookReading> top = stats.TopBooks(10);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].Title, QStringLiteral("甲"));
    EXPECT_EQ(top[0].First, kToday.addDays(-40));
    EXPECT_EQ(top[0].Last, kToday);
    EXPECT_EQ(top[0].Sum.Sittings, 4);
    EXPECT_EQ(library.Shelf().size(), 2u);
    for (const TShelfBook& shelved : library.Shelf()) {
        EXPECT_EQ(shelved.Reading.Millis, shelved.Id == a ? 33 * kMinute : 5 * kMinute);
    }
}

TEST_F(ReadingStatsTest, TheSpeedIsTheBooksOwnOnceItWasReadLongEnoughElseTheReadersOwn)
{
    const qint64 long_read = Book(QStringLiteral("久读"));
    const qint64 new_book = Book(QStringLiteral("新书"));
    const qint64 short_read = Book(QStringLiteral("略读"));
    // With nothing read at all, the speed is 0.
    EXPECT_EQ(stats.SpeedIn(new_book), 0.0) << "nothing read yet";
    ASSERT_TRUE(stats.Add({{long_read, kToday, 10 * kMinute, 5000, 1}, {short_read, kToday, kMinute, 900, 1}}));
    // Book `long_read` has its own speed: 5000 characters in 10 minutes is 500 a minute. The
    // unread book and the one read for a single minute fall back to the reader's overall rate:
    // 5900 characters over 11 minutes.
    EXPECT_DOUBLE_EQ(stats.SpeedIn(long_read), 500.0);
    EXPECT_DOUBLE_EQ(stats.SpeedIn(new_book), 5900.0 / 11);
    EXPECT_DOUBLE_EQ(stats.SpeedIn(short_read), 5900.0 / 11);

    ASSERT_TRUE(library.SetLength(long_read, 65000));
    const std::optional<TBookReading> reading = stats.Book(long_read);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->Length, 65000);
    // 60000 characters at 500 a minute is 120 minutes, shown with a zero minute count. 1000
    // characters takes 2 minutes. A speed of zero gives no estimate.
    EXPECT_EQ(FinishEstimate(60000, 500.0), QStringLiteral("约 2 小时 0 分读完"));
    EXPECT_EQ(FinishEstimate(1000, 500.0), QStringLiteral("约 2 分读完"));
    EXPECT_EQ(FinishEstimate(1000, 0.0), QString());
    // Leftover seconds are dropped: 125 minutes and 5 seconds reads as 2 hours 5 minutes. Less
    // than a minute has its own wording.
    EXPECT_EQ(DurationText(125 * kMinute + 5000), QStringLiteral("2 小时 5 分"));
    EXPECT_EQ(DurationText(30000), QStringLiteral("不到 1 分"));
}

TEST_F(ReadingStatsTest, AWriteThatFailsAddsNothingAndSaysSo)
{
    const qint64 a = Book(QStringLiteral("甲"));
    ASSERT_TRUE(stats.Add({{a, kToday, kMinute, 100, 1}}));
    {
        // Another process holds the write lock past the wait.
        sqlite::TDatabase other(library.FileName());
        // A second connection takes the write lock, so the `Add` below fails once its wait runs
        // out.
        other.Exec("BEGIN IMMEDIATE");
        EXPECT_FALSE(stats.Add({{a, kToday, kMinute, 100, 1}}));
        other.Exec("ROLLBACK");
    }
    // A book that is not in the library spoils the batch, not only itself.
    EXPECT_FALSE(stats.Add({{a, kToday, kMinute, 100, 1}, {9999, kToday, kMinute, 100, 1}}));
    // Only the first minute is stored. The locked write and the batch with the unknown book both
    // left nothing behind.
    EXPECT_EQ(stats.SumOfAll().Millis, kMinute);
    ASSERT_TRUE(stats.Add({{a, kToday, kMinute, 100, 1}}));
    EXPECT_EQ(stats.SumOfAll().Millis, 2 * kMinute);
}

TEST_F(ReadingStatsTest, TheCsvHoldsEveryBooksDaysAndRunsNoFormula)
{
    // A title starting with `=` is written with a leading apostrophe so a spreadsheet does not run
    // it. A title with a comma is quoted. Rows come oldest day first, with milliseconds written as
    // seconds (90000 → 90) and an empty author column.
    const qint64 a = Book(QStringLiteral("=1+1"));
    const qint64 b = Book(QStringLiteral("斗破,苍穹"));
    ASSERT_TRUE(stats.Add({{a, kToday, 90 * 1000, 300, 1}, {b, kToday.addDays(-1), 3 * kMinute, 900, 2}}));
    const QByteArray csv = stats.Csv();
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << "a spreadsheet takes it for UTF-8";
    EXPECT_EQ(csv.mid(3).toStdString(), "日期,书名,作者,阅读秒数,字数,次数\r\n"
                                        "2026-12-08,\"斗破,苍穹\",,180,900,2\r\n"
                                        "2026-12-09,'=1+1,,90,300,1\r\n");
}
