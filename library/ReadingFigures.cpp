/*
 * Turns summed reading figures into a reading speed, characters left, a time to finish and lines
 * of text for display. ReadingDetails ties them together: CharsLeft finds what remains from length
 * and percent, FinishEstimate divides that by the speed the caller chose, and DurationText and
 * SpeedText format the parts.
 */
#include "library/ReadingFigures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMinute = 60 * 1000;

} // namespace

// 3000 characters in 120000 ms give 3000 * 60000 / 120000 = 1500 a minute.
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
    // Rounding up counts any remainder as a whole minute: 1001 characters at 500 a minute make 3
    // minutes.
    const auto minutes = static_cast<qint64>(std::ceil(static_cast<double>(chars) / speed));
    if (minutes < 60) {
        return QStringLiteral("约 %1 分读完").arg(minutes);
    }
    return QStringLiteral("约 %1 小时 %2 分读完").arg(minutes / 60).arg(minutes % 60);
}

double ExpectedSpeed(const TReadingSum& book, const TReadingSum& all)
{
    if (book.Millis >= kTrustedSpeedMillis) {
        return book.Speed();
    }
    return all.Millis >= kTrustedSpeedMillis ? all.Speed() : 0.0;
}

qint64 CharsLeft(qint64 length, double percent)
{
    if (length < 0) {
        return -1;
    }
    // Percent is clamped to 0..100 first; length 10000 at 37.5 leaves 6250.
    return std::max<qint64>(0, std::llround(static_cast<double>(length) * (1.0 - std::clamp(percent, 0.0, 100.0) / 100)));
}

QStringList ReadingDetails(const TBookReading& book, double speed)
{
    if (book.Sum.Millis <= 0) {
        return {QStringLiteral("还没有阅读记录")};
    }
    QStringList lines{QStringLiteral("阅读时长：%1，共 %2 次").arg(DurationText(book.Sum.Millis)).arg(book.Sum.Sittings),
                      QStringLiteral("首次阅读：%1，最近阅读：%2")
                          .arg(book.First.toString(Qt::ISODate), book.Last.toString(Qt::ISODate))};
    if (const double own = book.Sum.Speed(); own > 0) {
        lines << QStringLiteral("阅读速度：") + SpeedText(own);
    }
    // CharsLeft's -1 for an unknown length makes FinishEstimate return empty, so the estimate line
    // is left out.
    if (const QString estimate = FinishEstimate(CharsLeft(book.Length, book.Percent), speed); !estimate.isEmpty()) {
        lines << estimate;
    }
    return lines;
}

QString SpeedText(double speed)
{
    return QStringLiteral("每分钟 %1 字").arg(qRound(speed));
}

QString DurationText(qint64 millis)
{
    // Integer division truncates: 59999 ms is 0 minutes.
    const qint64 minutes = millis / kMinute;
    if (minutes < 1) {
        return millis > 0 ? QStringLiteral("不到 1 分") : QStringLiteral("0 分");
    }
    if (minutes < 60) {
        return QStringLiteral("%1 分").arg(minutes);
    }
    return QStringLiteral("%1 小时 %2 分").arg(minutes / 60).arg(minutes % 60);
}
