#include "library/ReadingFigures.h"

#include <cmath>

namespace {

constexpr qint64 kMinute = 60 * 1000;

} // namespace

double TReadingSum::Speed() const
{
    // Under a minute the characters of one page turn would read as a speed.
    return Millis < kMinute ? 0.0 : static_cast<double>(Chars) * kMinute / static_cast<double>(Millis);
}

QString FinishEstimate(qint64 chars, double speed)
{
    if (speed <= 0 || chars <= 0) {
        return {};
    }
    const auto minutes = static_cast<qint64>(std::ceil(static_cast<double>(chars) / speed));
    if (minutes < 60) {
        return QStringLiteral("约 %1 分读完").arg(minutes);
    }
    return QStringLiteral("约 %1 小时 %2 分读完").arg(minutes / 60).arg(minutes % 60);
}

QString DurationText(qint64 millis)
{
    const qint64 minutes = millis / kMinute;
    if (minutes < 1) {
        return millis > 0 ? QStringLiteral("不到 1 分") : QStringLiteral("0 分");
    }
    if (minutes < 60) {
        return QStringLiteral("%1 分").arg(minutes);
    }
    return QStringLiteral("%1 小时 %2 分").arg(minutes / 60).arg(minutes % 60);
}
