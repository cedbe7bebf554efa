/*
 * Tests the reading statistics page and its calendar against a real library and reading-stats
 * store in a temporary folder. The page gets today's date through a lambda over the fixture's
 * today field, so a test can move the date and call Reload. The period totals, the 30-day chart,
 * the top-books table and the calendar are then checked against that date. Books are recorded
 * through the library and sessions added through the stats store before Reload. The message box
 * handler and the CSV chooser are replaced so export outcomes can be checked without dialogs, and
 * a separate fixture checks the calendar widget alone.
 */
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>

#include "library/Library.h"
#include "library/ReadingStats.h"
#include "library/widgets/ReadingCalendar.h"
#include "library/widgets/StatsPage.h"
#include "platform/widgets/MessageBox.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"

namespace {

// Durations are in milliseconds throughout, so one minute is 60000.
constexpr qint64 kMinute = 60 * 1000;

// Parses a YYYY-MM-DD literal; a malformed one yields an invalid QDate.
QDate Day(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

class StatsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.resize(1000, 800);
        page.show();
    }
    void TearDown() override { platform::setMessageBoxHandler({}); }

    // Writes each book to its own numbered file whose text includes that number, records it at the
    // given percent and renames it; a length of zero or less leaves the length unset.
    qint64 AddBook(const QString& title, const QString& author = {}, double percent = 0, qint64 length = -1)
    {
        ++bookCount;
        TBookPlace place;
        place.FileName = app.write(QStringLiteral("%1.txt").arg(bookCount),
                                   (QStringLiteral("第%1本\n").arg(bookCount) + title + QStringLiteral("的正文\n"))
                                       .toUtf8());
        place.Percent = percent;
        EXPECT_TRUE(library.Record(place));
        // value_or(0) turns a failed lookup into id 0 so the helper goes on after the failed
        // expectation instead of dereferencing an empty optional.
        const qint64 id = library.BookId(place.FileName).value_or(0);
        EXPECT_TRUE(library.Rename(id, title, author));
        if (length > 0) {
            EXPECT_TRUE(library.SetLength(id, length));
        }
        return id;
    }
    // Adds one session counted as one read; chars defaults to 0 for tests that only look at time.
    void Read(qint64 book, QDate day, qint64 millis, qint64 chars = 0)
    {
        ASSERT_TRUE(stats.Add({{book, day, millis, chars, 1}}));
    }

    TempAppDir app;
    TLibrary library{app.file("Library.db")};
    TReadingStats stats{library};
    QDate today = Day("2024-05-06");
    // Built after stats and today, which it uses; the lambda reads today on every call, so
    // assigning today and calling Reload moves the page to the new date.
    TStatsPage page{&stats, [this] { return today; }};
    int bookCount = 0;
};

// 2024-04-29 and 2024-05-06 are Mondays; each day's minutes are a power of
// two, so every sum tells which days it took.
TEST_F(StatsPageTest, EachPeriodBeginsOnItsMondayOrItsFirstOfTheMonth)
{
    const qint64 book = AddBook(QStringLiteral("书"));
    const std::vector<std::pair<const char*, qint64>> minutesByDay{
        {"2020-01-01", 64}, {"2024-04-28", 1}, {"2024-04-29", 2}, {"2024-04-30", 4},
        {"2024-05-01", 8},  {"2024-05-05", 16}, {"2024-05-06", 32}};
    for (const auto& [day, minutes] : minutesByDay) {
        Read(book, Day(day), minutes * kMinute, minutes * 100);
    }
    struct TCase {
        const char* today;
        qint64 day, week, month;
    };
    // For 2024-04-30, a Tuesday: today 4, the week from Monday 04-29 is 2+4=6, and April is
    // 1+2+4=7. For 2024-05-06, a Monday, the week holds only that day, 32, and May is 8+16+32=56;
    // Sunday 04-28 falls in no week tested here.
    for (const TCase& c : {TCase{"2024-04-30", 4, 6, 7}, TCase{"2024-05-01", 8, 14, 8},
                           TCase{"2024-05-05", 16, 30, 24}, TCase{"2024-05-06", 32, 32, 56}}) {
        SCOPED_TRACE(c.today);
        today = Day(c.today);
        page.Reload();
        EXPECT_EQ(page.TimeLabel(TStatsPage::Today)->text(), DurationText(c.day * kMinute));
        EXPECT_EQ(page.TimeLabel(TStatsPage::ThisWeek)->text(), DurationText(c.week * kMinute));
        EXPECT_EQ(page.TimeLabel(TStatsPage::ThisMonth)->text(), DurationText(c.month * kMinute));
        EXPECT_EQ(page.DetailLabel(TStatsPage::ThisWeek)->text(), QStringLiteral("%1 字").arg(c.week * 100));
        // All time sums every day, 64+1+2+4+8+16+32=127 minutes, whatever today is, including the
        // 2020 day outside every recent period.
        EXPECT_EQ(page.TimeLabel(TStatsPage::AllTime)->text(), QStringLiteral("2 小时 7 分"));
    }
    // 127 minutes at 100 characters each is 12700 characters, shown rounded as 1.3 万 (ten
    // thousands), over 7 distinct days.
    EXPECT_EQ(page.DetailLabel(TStatsPage::AllTime)->text(), QStringLiteral("1.3 万字，读了 7 天"));
    EXPECT_EQ(page.SpeedLabel()->text(), QStringLiteral("阅读速度：每分钟 100 字"));
    EXPECT_FALSE(page.EmptyHint()->isVisible());
}

TEST_F(StatsPageTest, TheChartHoldsTheMinutesOfTheLastThirtyDaysInThePaletteColors)
{
    const qint64 first = AddBook(QStringLiteral("甲"));
    const qint64 second = AddBook(QStringLiteral("乙"));
    // With today 2024-05-06 the 30 chart days run from 04-07 to 05-06, so index 0 is 04-07 and
    // index 24 is 05-01, while 04-06 falls just outside.
    Read(first, Day("2024-04-06"), 3 * kMinute); // a day too early
    Read(first, Day("2024-04-07"), 5 * kMinute);
    Read(first, Day("2024-05-01"), 10 * kMinute);
    Read(first, Day("2024-05-06"), kMinute);
    // Half a minute on a second book that day adds 0.5 to the same bar.
    Read(second, Day("2024-05-06"), 30 * 1000);
    page.Reload();
    QBarSet* bars = page.DayBars();
    ASSERT_EQ(bars->count(), TStatsPage::kChartDays);
    double total = 0;
    for (int i = 0; i < bars->count(); ++i) {
        total += bars->at(i);
    }
    EXPECT_DOUBLE_EQ(bars->at(0), 5);
    EXPECT_DOUBLE_EQ(bars->at(24), 10);
    EXPECT_DOUBLE_EQ(bars->at(29), 1.5) << "both books of the day";
    EXPECT_DOUBLE_EQ(total, 16.5) << "nothing else, days without reading are 0";
    EXPECT_EQ(page.DayAxis()->categories().size(), TStatsPage::kChartDays);
    EXPECT_EQ(page.DayAxis()->at(0), QStringLiteral("4/7"));
    EXPECT_EQ(page.DayAxis()->at(29), QStringLiteral("5/6"));

    // Moving today on by a day shifts every bar one slot left, so 05-06 lands at index 28 and the
    // new last day is empty.
    today = Day("2024-05-07");
    page.Reload();
    EXPECT_DOUBLE_EQ(bars->at(28), 1.5) << "a day on";
    EXPECT_DOUBLE_EQ(bars->at(29), 0);

    // The chart has animation off and takes its colours from the page palette; after setPalette
    // the background and bar colours follow at once.
    QChart* chart = page.ChartView()->chart();
    EXPECT_EQ(chart->animationOptions(), QChart::NoAnimation);
    EXPECT_EQ(chart->backgroundBrush().color(), page.palette().color(QPalette::Window));
    EXPECT_EQ(page.DayAxis()->labelsBrush().color(), page.palette().color(QPalette::WindowText));
    EXPECT_EQ(bars->color(), page.palette().color(QPalette::Highlight));
    QPalette dark = page.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Highlight, QColor(200, 120, 0));
    page.setPalette(dark);
    EXPECT_EQ(chart->backgroundBrush().color(), QColor(30, 30, 30));
    EXPECT_EQ(bars->color(), QColor(200, 120, 0));
}

TEST_F(StatsPageTest, TheBooksReadLongestComeFirstWithTheTimeTheyStillNeed)
{
    const qint64 quick = AddBook(QStringLiteral("快书"), QStringLiteral("甲"), 25, 100000);
    const qint64 unmeasured = AddBook(QStringLiteral("长书"), QStringLiteral("乙"));
    const qint64 done = AddBook(QStringLiteral("读完的书"), {}, 100, 5000);
    const qint64 glanced = AddBook(QStringLiteral("翻过的书"), {}, 50, 10000);
    AddBook(QStringLiteral("没读的书"));
    // quick: 120 minutes and 24000 characters, 200 a minute, with 75% of 100000 left, so 75000
    // characters take 375 minutes. unmeasured reads longest but has no length, done is at 100%,
    // glanced has only 3 minutes, and the fifth book has no session.
    Read(quick, today, 120 * kMinute, 24000);
    Read(unmeasured, today, 200 * kMinute, 10000);
    Read(done, today, 50 * kMinute, 5000);
    Read(glanced, today, 3 * kMinute, 900);
    page.Reload();
    QTreeWidget* books = page.TopBooks();
    ASSERT_EQ(books->topLevelItemCount(), 4) << "a book never read is not among them";
    const auto cell = [&](int row, int column) { return books->topLevelItem(row)->text(column); };
    EXPECT_EQ(cell(0, TStatsPage::ColTitle), QStringLiteral("长书"));
    EXPECT_EQ(cell(0, TStatsPage::ColFinish), QString()) << "its length is not known";
    EXPECT_EQ(cell(1, TStatsPage::ColTitle), QStringLiteral("快书"));
    EXPECT_EQ(cell(1, TStatsPage::ColAuthor), QStringLiteral("甲"));
    EXPECT_EQ(cell(1, TStatsPage::ColTime), QStringLiteral("2 小时 0 分"));
    EXPECT_EQ(cell(1, TStatsPage::ColSpeed), QStringLiteral("每分钟 200 字"));
    EXPECT_EQ(cell(1, TStatsPage::ColFinish), QStringLiteral("约 6 小时 15 分读完")) << "75,000 at 200";
    EXPECT_EQ(cell(2, TStatsPage::ColFinish), QStringLiteral("已读完"));
    EXPECT_EQ(cell(3, TStatsPage::ColTitle), QStringLiteral("翻过的书"));
    // glanced gets no speed of its own from 3 minutes, so its speed cell stays empty and the 5000
    // characters left of 10000 are timed at SpeedIn, not at 900/3 = 300.
    EXPECT_EQ(cell(3, TStatsPage::ColSpeed), QString()) << "three minutes tell no speed of its own";
    EXPECT_EQ(cell(3, TStatsPage::ColFinish), FinishEstimate(5000, stats.SpeedIn(glanced)))
        << "at the reader's overall speed";
    EXPECT_NE(cell(3, TStatsPage::ColFinish), FinishEstimate(5000, 300)) << "not at its own three minutes' speed";
}

TEST_F(StatsPageTest, ExportWritesTheCsvSafelyOrSaysWhyNot)
{
    const qint64 comma = AddBook(QStringLiteral("甲,乙"), QStringLiteral("作者"));
    const qint64 formula = AddBook(QStringLiteral("=HYPERLINK(\"x\")"));
    Read(comma, today, 2 * kMinute, 300);
    Read(formula, today, kMinute, 100);
    std::vector<platform::BoxRequest> boxes;
    platform::setMessageBoxHandler([&](const platform::BoxRequest& box) {
        boxes.push_back(box);
        return platform::BoxResult::Ok;
    });
    QString chosen;
    // The chooser stands in for the save dialog, and an empty path acts as a cancel.
    page.SetCsvChooser([&] { return chosen; });

    page.ExportButton()->click();
    EXPECT_TRUE(boxes.empty()) << "a cancel does nothing";

    chosen = app.file("导出.csv");
    page.ExportButton()->click();
    // The exported bytes equal stats.Csv(), so the page writes exactly what the store produces.
    const QByteArray csv = app.read("导出.csv");
    EXPECT_EQ(csv, stats.Csv());
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // A title with a comma is quoted; the 2 minutes appear as 120, then 300 characters and 1 read,
    // ending in CRLF.
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"甲,乙\",作者,120,300,1\r\n").toUtf8())) << csv.constData();
    // A title starting with = gets a leading apostrophe and its inner quotes doubled, so a
    // spreadsheet shows it as text.
    EXPECT_TRUE(csv.contains(",\"'=HYPERLINK(\"\"x\"\")\",")) << "a formula stays text";
    EXPECT_TRUE(boxes.empty());

    // A path inside a folder that does not exist makes the write fail, which must raise exactly
    // one error box whose text starts with the failure prefix.
    chosen = app.file("没有这个文件夹/导出.csv");
    page.ExportButton()->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Error);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("导出失败："))) << boxes[0].text.toStdString();
}

TEST_F(StatsPageTest, AnEmptyLibraryShowsZerosAndAHint)
{
    page.Reload();
    // Every period from 0 below PeriodCount reads 0 minutes when nothing is recorded.
    for (int period = 0; period < TStatsPage::PeriodCount; ++period) {
        EXPECT_EQ(page.TimeLabel(TStatsPage::TPeriod(period))->text(), QStringLiteral("0 分"));
    }
    EXPECT_EQ(page.DetailLabel(TStatsPage::AllTime)->text(), QStringLiteral("0 字，读了 0 天"));
    EXPECT_TRUE(page.EmptyHint()->isVisible());
    ASSERT_EQ(page.DayBars()->count(), TStatsPage::kChartDays);
    EXPECT_DOUBLE_EQ(page.DayBars()->sum(), 0);
    EXPECT_EQ(page.Calendar()->ShadeAt(today), 0);
    EXPECT_EQ(page.TopBooks()->topLevelItemCount(), 0);
    // Grabbing renders the whole page once, so painting an empty chart and an empty calendar must
    // still yield an image.
    EXPECT_FALSE(page.grab().isNull());
}

class ReadingCalendarTest : public ::testing::Test {
protected:
    // Fixed Base and Highlight colours let the image test compare exact pixels: an unread day
    // paints Base and the top shade paints Highlight.
    void SetUp() override
    {
        QPalette colors = calendar.palette();
        colors.setColor(QPalette::Base, Qt::white);
        colors.setColor(QPalette::Highlight, QColor(0, 100, 0));
        calendar.setPalette(colors);
        calendar.resize(calendar.sizeHint());
        calendar.show();
    }

    TReadingCalendar calendar;
    const QDate today = Day("2024-05-06"); // a Monday
};

TEST_F(ReadingCalendarTest, EachDayIsShadedByItsMinutes)
{
    // Pairs of milliseconds and expected shade: 0 gives 0, under 15 minutes 1, 15 to 29 minutes 2,
    // 30 to 59 minutes 3, and an hour or more 4. Entry i goes on today minus i days.
    const std::vector<std::pair<qint64, int>> shades{{0, 0},           {30 * 1000, 1},   {14 * kMinute, 1},
                                                     {15 * kMinute, 2}, {29 * kMinute, 2}, {30 * kMinute, 3},
                                                     {59 * kMinute, 3}, {60 * kMinute, 4}, {300 * kMinute, 4}};
    std::vector<TReadingPortion> days;
    for (size_t i = 0; i < shades.size(); ++i) {
        days.push_back({0, today.addDays(-qint64(i)), shades[i].first, 0, 1});
    }
    // Two 10-minute portions on one day sum to 20 minutes, shade 2, where either alone would give
    // 1.
    days.push_back({0, today.addDays(-20), 10 * kMinute, 0, 1});
    days.push_back({0, today.addDays(-20), 10 * kMinute, 0, 1});
    calendar.SetDays(days, today);
    for (size_t i = 0; i < shades.size(); ++i) {
        EXPECT_EQ(calendar.ShadeAt(today.addDays(-qint64(i))), shades[i].second) << shades[i].first << " ms";
    }
    EXPECT_EQ(calendar.ShadeAt(today.addDays(-20)), 2) << "two portions of one day add up";
    // The first shown day, 2023-05-08, is the Monday 52 weeks before today's Monday; days before
    // it and days after today report -1.
    EXPECT_EQ(TReadingCalendar::FirstDay(today), Day("2023-05-08"));
    EXPECT_EQ(calendar.ShadeAt(Day("2023-05-08")), 0);
    EXPECT_EQ(calendar.ShadeAt(Day("2023-05-07")), -1) << "before the first week";
    EXPECT_EQ(calendar.ShadeAt(today.addDays(1)), -1) << "still to come";
}

TEST_F(ReadingCalendarTest, MondaysAreOnTopTodayIsInTheLastColumnAndEachCellShowsItsDay)
{
    calendar.SetDays({{0, today, 75 * kMinute, 0, 1}}, today);
    // Columns are weeks and rows are weekdays with Monday on top: last Sunday sits below the
    // previous Monday in the same column, and today starts a new column at the top.
    const QRect sunday = calendar.CellRect(today.addDays(-1));
    const QRect monday = calendar.CellRect(today.addDays(-7));
    EXPECT_EQ(sunday.left(), monday.left());
    EXPECT_GT(sunday.top(), monday.top());
    EXPECT_EQ(calendar.CellRect(today).top(), monday.top());
    EXPECT_GT(calendar.CellRect(today).left(), sunday.left());
    EXPECT_LE(calendar.CellRect(today).right(), calendar.sizeHint().width());
    for (const QDate day : {today, today.addDays(-1), Day("2023-05-08"), Day("2023-11-15")}) {
        EXPECT_EQ(calendar.DayAt(calendar.CellRect(day).center()), day) << day.toString().toStdString();
    }
    const QRect cell = calendar.CellRect(today.addDays(-3));
    // One pixel past a cell's right or bottom edge lies in the gap between cells, where DayAt
    // gives an invalid date.
    EXPECT_FALSE(calendar.DayAt({cell.right() + 1, cell.center().y()}).isValid()) << "between columns";
    EXPECT_FALSE(calendar.DayAt({cell.center().x(), cell.bottom() + 1}).isValid()) << "between rows";

    const QImage image = calendar.grab().toImage();
    EXPECT_EQ(image.pixelColor(calendar.CellRect(today).center()), QColor(0, 100, 0));
    EXPECT_EQ(image.pixelColor(calendar.CellRect(today.addDays(-1)).center()), QColor(Qt::white));

    const QPoint at = calendar.CellRect(today).center();
    // A synthetic tooltip event on today's cell must show the date, the weekday and 75 minutes as
    // 1 hour 15 minutes; the tooltip is hidden afterwards so it cannot linger into other tests.
    QHelpEvent help(QEvent::ToolTip, at, calendar.mapToGlobal(at));
    QCoreApplication::sendEvent(&calendar, &help);
    EXPECT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("2024年5月6日 星期一：读了 1 小时 15 分"));
    QToolTip::hideText();
}
