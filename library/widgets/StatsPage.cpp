/*
 * Fills the statistics page from TReadingStats. The constructor builds a fixed header over a
 * scrolling column of period boxes, a speed line, a bar chart, a calendar and a top-books table,
 * and keeps a pointer to each widget it fills later. Nothing is read until Reload. Reload takes
 * today from the injected clock and asks the stats for the all-time sum once, then hands that sum
 * to each Show step. It reads the year's days once, for both the chart and the calendar. The
 * chart's colours follow the palette through changeEvent, and ExportCsv writes the stats' CSV to a
 * chosen file through a QSaveFile.
 */
#include "library/widgets/StatsPage.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "library/ReadingStats.h"
#include "library/widgets/ReadingCalendar.h"
#include "platform/widgets/MessageBox.h"

namespace {

// Milliseconds in a minute; ShowChart divides each day's milliseconds by it, so 5,400,000 ms
// becomes a 90-minute bar.
constexpr double kMinute = 60 * 1000;

// Box captions in TPeriod order, because BuildPeriods looks them up by the period number.
const QStringList& PeriodNames()
{
    static const QStringList names{QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("本月"),
                                   QStringLiteral("全部")};
    return names;
}

// Header labels in TBookColumn order, since setHeaderLabels places them by position.
const QStringList& BookColumnNames()
{
    static const QStringList names{QStringLiteral("书名"), QStringLiteral("作者"), QStringLiteral("阅读时间"),
                                   QStringLiteral("速度"), QStringLiteral("读完还要")};
    return names;
}

// Counts of characters run to millions: past ten thousand they are read in
// 万, as a Chinese reader counts a novel's length.
QString CharsText(qint64 chars)
{
    // Example: 9999 stays a plain count, while 12345 becomes 1.2 with one decimal.
    if (chars < 10000) {
        return QStringLiteral("%1 字").arg(chars);
    }
    return QStringLiteral("%1 万字").arg(double(chars) / 10000, 0, 'f', 1);
}

// A bold label used for each section title in the scrolling column.
QLabel* Heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A step between the minute axis's four lines that a clock face knows, so
// the lines mark round times however long the longest day was.
double MinuteStep(double atLeast)
{
    // Returns the first listed step at least as large as atLeast. A longest day of 50 minutes
    // gives atLeast 12.5, so the step is 15 and the axis runs to 60. A month with no reading gives
    // atLeast 0 and a step of 1.
    for (const double step : {1, 2, 5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 240, 360}) {
        if (step >= atLeast) {
            return step;
        }
    }
    // Once the list runs out, the step rounds up to whole hours: atLeast 500 gives ceil(8.33) = 9,
    // a 540-minute step.
    return std::ceil(atLeast / 60) * 60;
}

// The speed is the one SpeedIn would give, from the sums at hand: asking
// the library again for each book would read every day ten times over.
QString FinishText(const TBookReading& book, const TReadingSum& all)
{
    // Without a known length there is nothing to estimate, and the cell stays blank.
    if (book.Length <= 0) {
        return {};
    }
    const qint64 left = CharsLeft(book.Length, book.Percent);
    // Zero characters left marks the book as finished; otherwise both the book's own sum and the
    // library-wide sum go to ExpectedSpeed.
    return left == 0 ? QStringLiteral("已读完") : FinishEstimate(left, ExpectedSpeed(book.Sum, all));
}

} // namespace

// today is kept as a function and called on each Reload, so every reload ends its figures on that
// call's date. The default chooser opens the save dialog until SetCsvChooser replaces it.
TStatsPage::TStatsPage(TReadingStats* stats, std::function<QDate()> today, QWidget* parent)
    : QWidget(parent)
    , FStats(stats)
    , FToday(std::move(today))
    , FChooseCsvFile([this] { return DefaultCsvFile(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildHeader());
    // The header keeps its own height, and stretch factor 1 gives all remaining height to the
    // scrolling content.
    layout->addWidget(BuildContent(), 1);
}

QWidget* TStatsPage::BuildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // The hint shares the row with the export button and starts hidden; Reload shows it only when
    // no day has been read.
    FEmptyHint = new QLabel(QStringLiteral("还没有阅读记录。打开一本书读一会儿，这里就有统计了。"), header);
    FEmptyHint->setEnabled(false);
    FEmptyHint->hide();
    FExportNote = new QLabel(header);
    FExport = new QPushButton(QStringLiteral("导出 CSV…"), header);
    row->addWidget(FEmptyHint);
    row->addStretch(1);
    row->addWidget(FExportNote);
    row->addWidget(FExport);
    connect(FExport, &QPushButton::clicked, this, &TStatsPage::ExportCsv);
    return header;
}

// The figures take more height than a small window has: they scroll, the
// export button stays in sight above them.
QWidget* TStatsPage::BuildContent()
{
    auto* scroll = new QScrollArea(this);
    // Resizable, so the content takes the viewport's width and the period boxes and table widen
    // with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->addWidget(BuildPeriods(content));
    FSpeed = new QLabel(content);
    column->addWidget(FSpeed);
    // The heading is built from kChartDays, so its number always matches the count of bars.
    column->addWidget(Heading(QStringLiteral("最近 %1 天（每天阅读分钟）").arg(kChartDays), content));
    column->addWidget(BuildChart(content));
    column->addWidget(Heading(QStringLiteral("最近一年"), content));
    FCalendar = new TReadingCalendar(content);
    column->addWidget(FCalendar);
    column->addWidget(Heading(QStringLiteral("阅读最多"), content));
    column->addWidget(BuildTopBooks(content));
    scroll->setWidget(content);
    return scroll;
}

QWidget* TStatsPage::BuildPeriods(QWidget* parent)
{
    auto* periods = new QWidget(parent);
    auto* row = new QHBoxLayout(periods);
    row->setContentsMargins(0, 0, 0, 0);
    // One framed box per period, indexed by TPeriod, so ShowPeriods, TimeLabel and DetailLabel
    // reach the labels by the same number.
    for (int period = 0; period < PeriodCount; ++period) {
        auto* box = new QFrame(periods);
        box->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(box);
        FPeriodTimes[period] = new QLabel(box);
        QFont large = FPeriodTimes[period]->font();
        // The time is the headline figure: bold, at 1.3 times the label's font size.
        large.setPointSizeF(large.pointSizeF() * 1.3);
        large.setBold(true);
        FPeriodTimes[period]->setFont(large);
        FPeriodDetails[period] = new QLabel(box);
        column->addWidget(new QLabel(PeriodNames()[period], box));
        column->addWidget(FPeriodTimes[period]);
        column->addWidget(FPeriodDetails[period]);
        // Equal stretch gives the boxes equal widths.
        row->addWidget(box, 1);
    }
    return periods;
}

QWidget* TStatsPage::BuildChart(QWidget* parent)
{
    // The one bar set that ShowChart empties and refills on each Reload.
    FDayBars = new QBarSet(QStringLiteral("分钟"));
    auto* series = new QBarSeries;
    series->append(FDayBars);
    FChart = new QChart;
    // Figures that glide into place only delay a page read at a glance.
    FChart->setAnimationOptions(QChart::NoAnimation);
    FChart->addSeries(series);
    FChart->legend()->hide();
    FChart->setBackgroundRoundness(0);
    FChart->setMargins(QMargins(0, 0, 0, 0));
    FDayAxis = new QBarCategoryAxis;
    FDayAxis->setLabelsAngle(-90); // thirty dates side by side fit only upright
    FDayAxis->setGridLineVisible(false);
    FMinutesAxis = new QValueAxis;
    // Whole-number labels; MinuteStep only yields whole minutes, so the tick values are integers.
    FMinutesAxis->setLabelFormat(QStringLiteral("%d"));
    FChart->addAxis(FDayAxis, Qt::AlignBottom);
    FChart->addAxis(FMinutesAxis, Qt::AlignLeft);
    // Both axes are added to the chart before the series is attached to them.
    series->attachAxis(FDayAxis);
    series->attachAxis(FMinutesAxis);
    FChartView = new QChartView(FChart, parent);
    FChartView->setMinimumHeight(240);
    FChartView->setFrameShape(QFrame::NoFrame);
    // Colours are set once here; changeEvent sets them again whenever the palette changes.
    ApplyChartColors();
    return FChartView;
}

QWidget* TStatsPage::BuildTopBooks(QWidget* parent)
{
    FTopBooks = new QTreeWidget(parent);
    FTopBooks->setColumnCount(BookColumnCount);
    FTopBooks->setHeaderLabels(BookColumnNames());
    FTopBooks->setRootIsDecorated(false);
    FTopBooks->setUniformRowHeights(true);
    // A read-only table: no selection and no keyboard focus.
    FTopBooks->setSelectionMode(QAbstractItemView::NoSelection);
    FTopBooks->setFocusPolicy(Qt::NoFocus);
    // The title column starts at 220 pixels, and the last column takes whatever width is left.
    FTopBooks->header()->resizeSection(ColTitle, 220);
    FTopBooks->header()->setStretchLastSection(true);
    // All ten books without a scroll bar of their own inside the page's.
    FTopBooks->setMinimumHeight(FTopBooks->fontMetrics().height() * 2 * (kTopBooks + 1));
    return FTopBooks;
}

// The chart's own themes know nothing of the window's colours, dark or
// light: every colour it shows comes from the palette.
void TStatsPage::ApplyChartColors()
{
    const QPalette& colors = palette();
    FChart->setBackgroundBrush(colors.window());
    FChart->setBackgroundPen(Qt::NoPen);
    FChart->setPlotAreaBackgroundVisible(false);
    FChartView->setBackgroundBrush(colors.window());
    // Both axes get the same label, line and grid colours.
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(FDayAxis), static_cast<QAbstractAxis*>(FMinutesAxis)}) {
        axis->setLabelsBrush(colors.windowText());
        axis->setLinePenColor(colors.color(QPalette::Mid));
        axis->setGridLineColor(colors.color(QPalette::Midlight));
    }
    // The border uses the fill colour, so bars show no outline of another colour.
    FDayBars->setColor(colors.color(QPalette::Highlight));
    FDayBars->setBorderColor(colors.color(QPalette::Highlight));
}

void TStatsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive before BuildChart has run, while FChart is still null; the check
    // keeps ApplyChartColors off the unbuilt chart.
    if (event->type() == QEvent::PaletteChange && FChart) {
        ApplyChartColors();
    }
}

void TStatsPage::Reload()
{
    // Today is read once, so every figure in one reload ends on the same date.
    const QDate today = FToday();
    // One all-time sum serves the periods, the speed, the top books and the empty hint.
    const TReadingSum all = FStats->SumOfAll();
    ShowPeriods(today, all);
    ShowSpeed(all);
    // One read of the year's days serves the calendar and the chart's month.
    const std::vector<TReadingPortion> days = FStats->Days(TReadingCalendar::FirstDay(today), today);
    ShowChart(days, today);
    FCalendar->SetDays(days, today);
    ShowTopBooks(all);
    FEmptyHint->setVisible(all.Days == 0);
}

void TStatsPage::ShowPeriods(QDate today, const TReadingSum& all)
{
    // The order must follow TPeriod. The week starts on Monday because dayOfWeek is 1 on Monday,
    // so a Thursday (4) goes back 3 days. The month starts on its first day, and each range ends
    // today.
    const std::array<TReadingSum, PeriodCount> sums{
        FStats->Sum(today, today), FStats->Sum(today.addDays(1 - today.dayOfWeek()), today),
        FStats->Sum(QDate(today.year(), today.month(), 1), today), all};
    for (int period = 0; period < PeriodCount; ++period) {
        FPeriodTimes[period]->setText(DurationText(sums[period].Millis));
        FPeriodDetails[period]->setText(CharsText(sums[period].Chars));
    }
    // Replaces the all-time detail the loop just wrote, adding the count of days read.
    FPeriodDetails[AllTime]->setText(CharsText(all.Chars) + QStringLiteral("，读了 %1 天").arg(all.Days));
}

void TStatsPage::ShowSpeed(const TReadingSum& all)
{
    // An empty book sum asks for the library-wide speed alone; a speed of zero or less shows the
    // waiting text instead.
    const double speed = ExpectedSpeed({}, all);
    FSpeed->setText(QStringLiteral("阅读速度：")
                    + (speed > 0 ? SpeedText(speed) : QStringLiteral("读满 5 分钟后就能算出")));
}

void TStatsPage::ShowChart(const std::vector<TReadingPortion>& days, QDate today)
{
    // The window holds kChartDays days ending today, so first is 29 days back and becomes index 0.
    const QDate first = today.addDays(1 - kChartDays);
    QList<qreal> minutes(kChartDays, 0.0);
    for (const TReadingPortion& day : days) {
        // days spans the calendar's whole year, so only days inside the window count, and several
        // portions of one day add into one bar.
        if (const qint64 index = first.daysTo(day.Day); index >= 0 && index < kChartDays) {
            minutes[index] += double(day.Millis) / kMinute;
        }
    }
    QStringList dates;
    for (int index = 0; index < kChartDays; ++index) {
        dates << first.addDays(index).toString(QStringLiteral("M/d"));
    }
    // The old bars are removed before appending, so the set holds exactly one value per date
    // category.
    FDayBars->remove(0, FDayBars->count());
    FDayBars->append(minutes);
    FDayAxis->setCategories(dates);
    // The step is at least a quarter of the tallest bar and the axis ends at four steps, so the
    // range always covers the tallest bar. Five ticks then draw a line at 0 and at each step.
    const double step = MinuteStep(*std::max_element(minutes.begin(), minutes.end()) / 4);
    FMinutesAxis->setRange(0, 4 * step);
    FMinutesAxis->setTickCount(5);
}

void TStatsPage::ShowTopBooks(const TReadingSum& all)
{
    FTopBooks->clear();
    for (const TBookReading& book : FStats->TopBooks(kTopBooks)) {
        // A book's own speed is shown only after at least kTrustedSpeedMillis of reading and with
        // a positive value; otherwise the cell is blank.
        const bool ownSpeed = book.Sum.Millis >= kTrustedSpeedMillis && book.Sum.Speed() > 0;
        auto* item = new QTreeWidgetItem(FTopBooks, QStringList{book.Title, book.Author, DurationText(book.Sum.Millis),
                                                                ownSpeed ? SpeedText(book.Sum.Speed()) : QString(),
                                                                FinishText(book, all)});
        // Time and speed are right-aligned so their digits line up.
        for (const int column : {ColTime, ColSpeed}) {
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

QString TStatsPage::DefaultCsvFile()
{
    // The dialog opens in the Documents folder with a default file name and returns an empty name
    // when cancelled.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出阅读统计"),
                                        QDir(folder).filePath(QStringLiteral("阅读统计.csv")),
                                        QStringLiteral("CSV 文件 (*.csv)"));
}

void TStatsPage::ExportCsv()
{
    // An unset chooser counts as a cancel, just like an empty name.
    const QString fileName = FChooseCsvFile ? FChooseCsvFile() : QString();
    if (fileName.isEmpty()) {
        return;
    }
    // Clears the previous success note so it is not left showing after a failure.
    FExportNote->clear();
    const QByteArray csv = FStats->Csv();
    // An empty CSV is reported as failing to read the records, and no file is written.
    if (csv.isEmpty()) {
        ReportExportFailure(QStringLiteral("读不出阅读记录。"));
        return;
    }
    // Written beside and renamed at the end: a failed export never leaves
    // half a file where a good one was.
    QSaveFile file(fileName);
    // A short write counts as a failure too, and the message shows the native path with
    // QSaveFile's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        ReportExportFailure(
            QStringLiteral("写不进 %1（%2）").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return;
    }
    // The note names only the file, not its folder.
    FExportNote->setText(QStringLiteral("已导出到 %1").arg(QFileInfo(fileName).fileName()));
}

void TStatsPage::ReportExportFailure(const QString& why)
{
    // An error box with only an OK button, parented to the page.
    platform::showMessageBox({QStringLiteral("导出失败：") + why, QStringLiteral("导出 CSV"),
                              platform::BoxIcon::Error, platform::BoxButtons::Ok, this});
}
