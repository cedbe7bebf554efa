/*
 * Lays out kDays day cells in week columns of seven rows: index 0 is the Monday that FirstDay
 * gives for today, index n the day n later, its column index / 7 and its row index % 7. Until
 * SetDays is called FToday is invalid, no day maps to an index and paintEvent draws nothing.
 * SetDays sums each day's millis into FMillis. Painting, hit testing and tooltips all go through
 * IndexOf and CellAt, which share one Origin taken from the font. Only the days up to today are
 * drawn or answer the pointer.
 */
#include "library/widgets/ReadingCalendar.h"

#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kCell = 9;
// Cells of 9 pixels with a 2-pixel gap: cell n of a row or column begins n * 11 pixels from the
// origin.
constexpr int kStep = kCell + 2;
constexpr qint64 kMinute = 60 * 1000;
// Where each shade after the lightest begins, in minutes of a day: any
// reading at all, even under a minute, is the lightest.
constexpr std::array<qint64, TReadingCalendar::kShades - 2> kDarkerFrom{15, 30, 60};

QColor Mix(const QColor& from, const QColor& to, double share)
{
    // Linear per channel: share 0 gives `from`, 1 gives `to`; alpha is not mixed.
    const auto channel = [share](int a, int b) { return qRound(a + (b - a) * share); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// Only some rows are named, as a wall calendar's narrow margin would.
QString WeekdayName(int row)
{
    static const QStringList names{QStringLiteral("一"), {}, QStringLiteral("三"), {}, QStringLiteral("五"), {}, {}};
    // Valid for rows 0 to 6 only.
    return names[row];
}

} // namespace

TReadingCalendar::TReadingCalendar(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

QDate TReadingCalendar::FirstDay(QDate today)
{
    // dayOfWeek is 1 for Monday to 7 for Sunday: a Wednesday, 3, steps back 2 days to its Monday,
    // then 364 more to the first column.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    return monday.addDays(-7 * (kWeeks - 1));
}

int TReadingCalendar::ShadeOf(qint64 millis)
{
    if (millis <= 0) {
        return 0;
    }
    int shade = 1;
    for (const qint64 minutes : kDarkerFrom) {
        // The thresholds rise, so counting those reached gives the shade: 20 minutes reaches only
        // 15, shade 2.
        shade += millis >= minutes * kMinute ? 1 : 0;
    }
    return shade;
}

void TReadingCalendar::SetDays(const std::vector<TReadingPortion>& days, QDate today)
{
    FToday = today;
    FFirst = FirstDay(today);
    // Zeroed first, so a second call replaces the figures; several portions of one day add up.
    FMillis.fill(0);
    for (const TReadingPortion& day : days) {
        if (const int index = IndexOf(day.Day); index >= 0) {
            FMillis[index] += day.Millis;
        }
    }
    update();
}

// The days up to today: the rest of today's week is still to come.
int TReadingCalendar::Shown() const
{
    // For a Wednesday this is 52 weeks plus 3 days, 367 cells; a Sunday fills all 371.
    return FToday.isValid() ? int(FFirst.daysTo(FToday)) + 1 : 0;
}

int TReadingCalendar::IndexOf(QDate day) const
{
    if (!day.isValid() || !FToday.isValid()) {
        return -1;
    }
    const qint64 index = FFirst.daysTo(day);
    return index >= 0 && index < Shown() ? int(index) : -1;
}

int TReadingCalendar::ShadeAt(QDate day) const
{
    const int index = IndexOf(day);
    return index < 0 ? -1 : ShadeOf(FMillis[index]);
}

QPoint TReadingCalendar::Origin() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(QStringLiteral("一")) + 6, metrics.height() + 4};
}

QRect TReadingCalendar::CellAt(int index) const
{
    return {Origin() + QPoint(index / 7 * kStep, index % 7 * kStep), QSize(kCell, kCell)};
}

QRect TReadingCalendar::CellRect(QDate day) const
{
    const int index = IndexOf(day);
    return index < 0 ? QRect() : CellAt(index);
}

QDate TReadingCalendar::DayAt(QPoint point) const
{
    const QPoint inside = point - Origin();
    // Points in the 2-pixel gaps, left of the grid or above it give an invalid date.
    if (inside.x() < 0 || inside.y() < 0 || inside.x() % kStep >= kCell || inside.y() % kStep >= kCell) {
        return {};
    }
    const int row = inside.y() / kStep;
    const int index = inside.x() / kStep * 7 + row;
    // row < 7 turns away points below the grid; index < Shown turns away the rest of this week and
    // points right of the last column.
    return row < 7 && index < Shown() ? FFirst.addDays(index) : QDate();
}

QColor TReadingCalendar::ShadeColor(int shade) const
{
    // Evenly spaced from the base colour at 0 to the full highlight at 4: shade 2 is halfway.
    return Mix(palette().color(QPalette::Base), palette().color(QPalette::Highlight), double(shade) / (kShades - 1));
}

QString TReadingCalendar::TipFor(QDate day) const
{
    const int index = IndexOf(day);
    if (index < 0) {
        return {};
    }
    const QString date = QLocale(QLocale::Chinese, QLocale::China).toString(day, QStringLiteral("yyyy年M月d日 dddd"));
    const qint64 millis = FMillis[index];
    return date + QStringLiteral("：") + (millis > 0 ? QStringLiteral("读了 ") + DurationText(millis)
                                                    : QStringLiteral("没有阅读"));
}

QSize TReadingCalendar::sizeHint() const
{
    const QPoint origin = Origin();
    const int legend = fontMetrics().height() + 6;
    // Width: the label margin, 53 columns and 4 pixels; height: month line, seven rows and the
    // legend line.
    return {origin.x() + kWeeks * kStep + 4, origin.y() + 7 * kStep + legend};
}

void TReadingCalendar::paintEvent(QPaintEvent*)
{
    if (!FToday.isValid()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    PaintMonths(painter);
    PaintWeekdays(painter);
    PaintCells(painter);
    PaintLegend(painter);
}

// A month is named above the week that holds its first day, unless the
// name before it still takes the room.
void TReadingCalendar::PaintMonths(QPainter& painter) const
{
    int freeFrom = 0;
    for (int week = 0; week < kWeeks; ++week) {
        // A week holds a month's first day exactly when its Sunday falls on day 1 to 7, and the
        // label names the Sunday's month.
        const QDate sunday = FFirst.addDays(week * 7 + 6);
        const int x = Origin().x() + week * kStep;
        if (sunday.day() > 7 || x < freeFrom) {
            continue;
        }
        const QString name = QStringLiteral("%1月").arg(sunday.month());
        painter.drawText(x, fontMetrics().ascent(), name);
        freeFrom = x + fontMetrics().horizontalAdvance(name) + 4;
    }
}

void TReadingCalendar::PaintWeekdays(QPainter& painter) const
{
    for (int row = 0; row < 7; ++row) {
        const QRect cell = CellAt(row);
        // The label box is centred on the row's cell and ends 4 pixels short of the grid.
        painter.drawText(QRect(0, cell.top() - 4, Origin().x() - 4, kCell + 8), Qt::AlignRight | Qt::AlignVCenter,
                         WeekdayName(row));
    }
}

void TReadingCalendar::PaintCells(QPainter& painter) const
{
    std::array<QColor, kShades> colors;
    for (int shade = 0; shade < kShades; ++shade) {
        colors[shade] = ShadeColor(shade);
    }
    for (int index = 0; index < Shown(); ++index) {
        painter.fillRect(CellAt(index), colors[ShadeOf(FMillis[index])]);
    }
}

void TReadingCalendar::PaintLegend(QPainter& painter) const
{
    const QString less = QStringLiteral("少");
    const QString more = QStringLiteral("多");
    const QFontMetrics metrics = fontMetrics();
    const int top = Origin().y() + 7 * kStep + 4;
    // The legend, "少", a cell of each shade and "多", is placed to end near the grid's right edge.
    int x = Origin().x() + kWeeks * kStep - kShades * kStep - metrics.horizontalAdvance(less + more) - 8;
    // Puts the text's visual middle level with the middle of the sample cells.
    const int baseline = top + (kCell + metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(x, baseline, less);
    x += metrics.horizontalAdvance(less) + 4;
    for (int shade = 0; shade < kShades; ++shade, x += kStep) {
        painter.fillRect(QRect(x, top, kCell, kCell), ShadeColor(shade));
    }
    painter.drawText(x + 2, baseline, more);
}

bool TReadingCalendar::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QDate day = DayAt(help->pos());
    if (!day.isValid()) {
        QToolTip::hideText();
        // Off the days or between cells any tip is hidden, and returning true keeps QWidget::event
        // from showing one of its own.
        event->ignore();
        return true;
    }
    // Passing the cell's rectangle hides the tip once the pointer leaves that cell.
    QToolTip::showText(help->globalPos(), TipFor(day), this, CellRect(day));
    return true;
}
