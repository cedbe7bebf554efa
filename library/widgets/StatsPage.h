#pragma once

#include <QDate>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "library/ReadingFigures.h"

QT_BEGIN_NAMESPACE
class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QTreeWidget;
class QValueAxis;
QT_END_NAMESPACE
class TReadingCalendar;
class TReadingStats;

// "统计": how much the reader read today, this week, this month and in all,
// how fast, the last thirty days as bars, the last year as a calendar, and
// the books read longest with the time each still needs. Every figure can
// be taken away as a CSV file for a spreadsheet.
class TStatsPage : public QWidget {
    Q_OBJECT
public:
    enum TPeriod { Today, ThisWeek, ThisMonth, AllTime, PeriodCount };
    enum TBookColumn { ColTitle, ColAuthor, ColTime, ColSpeed, ColFinish, BookColumnCount };
    static constexpr int kChartDays = 30;
    static constexpr int kTopBooks = 10;

    // `today` tells the local date the figures end with.
    TStatsPage(TReadingStats* stats, std::function<QDate()> today, QWidget* parent = nullptr);

    // Reads every figure afresh.
    void Reload();
    // Asks where to and writes every book's every day there.
    void ExportCsv();
    // Asks for the file the CSV goes to; an empty name is a cancel.
    void SetCsvChooser(std::function<QString()> chooser) { FChooseCsvFile = std::move(chooser); }

    QLabel* TimeLabel(TPeriod period) const { return FPeriodTimes[period]; }
    // Characters read, and for all time the days read.
    QLabel* DetailLabel(TPeriod period) const { return FPeriodDetails[period]; }
    QLabel* SpeedLabel() const { return FSpeed; }
    QLabel* EmptyHint() const { return FEmptyHint; }
    QChartView* ChartView() const { return FChartView; }
    QBarSet* DayBars() const { return FDayBars; }
    QBarCategoryAxis* DayAxis() const { return FDayAxis; }
    TReadingCalendar* Calendar() const { return FCalendar; }
    QTreeWidget* TopBooks() const { return FTopBooks; }
    QPushButton* ExportButton() const { return FExport; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* BuildHeader();
    QWidget* BuildContent();
    QWidget* BuildPeriods(QWidget* parent);
    QWidget* BuildChart(QWidget* parent);
    QWidget* BuildTopBooks(QWidget* parent);
    void ApplyChartColors();
    void ShowPeriods(QDate today, const TReadingSum& all);
    void ShowSpeed(const TReadingSum& all);
    void ShowChart(const std::vector<TReadingPortion>& days, QDate today);
    void ShowTopBooks(const TReadingSum& all);
    QString DefaultCsvFile();
    void ReportExportFailure(const QString& why);

    TReadingStats* FStats;
    std::function<QDate()> FToday;
    std::function<QString()> FChooseCsvFile;
    std::array<QLabel*, PeriodCount> FPeriodTimes{};
    std::array<QLabel*, PeriodCount> FPeriodDetails{};
    QLabel* FSpeed = nullptr;
    QLabel* FEmptyHint = nullptr;
    QLabel* FExportNote = nullptr;
    QPushButton* FExport = nullptr;
    QChart* FChart = nullptr;
    QChartView* FChartView = nullptr;
    QBarSet* FDayBars = nullptr;
    QBarCategoryAxis* FDayAxis = nullptr;
    QValueAxis* FMinutesAxis = nullptr;
    TReadingCalendar* FCalendar = nullptr;
    QTreeWidget* FTopBooks = nullptr;
};
