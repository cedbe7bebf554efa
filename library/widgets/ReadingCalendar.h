#pragma once

#include <QDate>
#include <QWidget>
#include <array>
#include <vector>

#include "library/ReadingFigures.h"

// A year of reading at a glance: a column for each week, Monday at the top,
// the week of today at the right, each day shaded by how long the reader
// read in it. Pointing at a day tells its date and time read.
class TReadingCalendar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWeeks = 53;
    static constexpr int kDays = kWeeks * 7;
    // Shades from none (0) to an hour or more.
    static constexpr int kShades = 5;

    explicit TReadingCalendar(QWidget* parent = nullptr);

    // The reading of the days shown, summed over the books; days outside
    // the calendar are left out.
    void SetDays(const std::vector<TReadingPortion>& days, QDate today);
    // The Monday in the calendar's first column when it ends with `today`.
    static QDate FirstDay(QDate today);
    static int ShadeOf(qint64 millis);

    // The shade of `day`; -1 for a day the calendar does not show.
    int ShadeAt(QDate day) const;
    // The day whose cell holds `point`; invalid between and beside cells.
    QDate DayAt(QPoint point) const;
    // Empty for a day the calendar does not show.
    QRect CellRect(QDate day) const;
    QColor ShadeColor(int shade) const;
    QString TipFor(QDate day) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int IndexOf(QDate day) const;
    QRect CellAt(int index) const;
    QPoint Origin() const;
    int Shown() const;
    void PaintMonths(QPainter& painter) const;
    void PaintWeekdays(QPainter& painter) const;
    void PaintCells(QPainter& painter) const;
    void PaintLegend(QPainter& painter) const;

    std::array<qint64, kDays> FMillis{};
    QDate FFirst;
    QDate FToday;
};
