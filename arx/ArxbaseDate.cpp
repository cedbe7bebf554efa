#include "arx/Arxbase.h"

namespace arx {

int MonthDays(const TDateTime& Date)
{
    return Date.Date().daysInMonth();
}

TDateTime PlusTime(const TDateTime& Time, int Hours, int Minutes, int Seconds)
{
    // Summed as whole seconds first: one rounding instead of three, so a day
    // of seconds is exactly one day.
    const qint64 seconds = qint64(Hours) * 3600 + qint64(Minutes) * 60 + Seconds;
    return Time + static_cast<double>(seconds) / 86400.0;
}

} // namespace arx
