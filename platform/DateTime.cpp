#include "platform/DateTime.h"

#include <QTime>
#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();

struct DayAndTime {
    qint64 day = 0; // since 1899-12-30
    int ms = 0;     // since midnight
    bool valid = false;
};

// Rounding the whole count to milliseconds first, then splitting it, keeps
// 0.99999999 from turning into 23:59:59.999 of the wrong day, or into a
// time of 24:00.
DayAndTime Split(double days)
{
    const double total = std::round(days * kMsPerDay);
    // Far beyond any calendar QDate can hold; also catches NaN.
    if (!(std::fabs(total) < 1e17)) {
        return {};
    }
    const auto ms = static_cast<qint64>(total);
    qint64 day = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    return {day, static_cast<int>(rest), true};
}

} // namespace

TDateTime TDateTime::FromDate(const QDate& date)
{
    return TDateTime(static_cast<double>(date.toJulianDay() - kEpochJulianDay));
}

TDateTime TDateTime::FromDateTime(const QDateTime& dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    return FromDate(local.date()) + local.time().msecsSinceStartOfDay() / static_cast<double>(kMsPerDay);
}

TDateTime TDateTime::Now()
{
    return FromDateTime(QDateTime::currentDateTime());
}

QDate TDateTime::Date() const
{
    const DayAndTime split = Split(FDays);
    return split.valid ? QDate::fromJulianDay(split.day + kEpochJulianDay) : QDate();
}

QDateTime TDateTime::ToDateTime() const
{
    const DayAndTime split = Split(FDays);
    if (!split.valid) {
        return {};
    }
    return QDateTime(QDate::fromJulianDay(split.day + kEpochJulianDay), QTime::fromMSecsSinceStartOfDay(split.ms));
}
