/*
 * Checks the arx date helpers on TDateTime, which counts days and holds the time of day as the
 * fraction. MonthDays is tested against the Gregorian leap rules, and PlusTime on carrying hours,
 * minutes and seconds across midnight in both directions.
 */
#include <gtest/gtest.h>

#include "arx/Arxbase.h"

namespace {

TEST(MonthDays, GregorianMonthLengths)
{
    // 2000 is a leap year as a multiple of 400, 1900 is not because it is a plain century, and
    // 2012 is because it is a multiple of 4.
    const struct {
        QDate date;
        int days;
    } cases[] = {
        {{2000, 2, 1}, 29},
        {{2000, 2, 29}, 29},
        {{1900, 2, 14}, 28},
        {{2012, 2, 10}, 29},
        {{2023, 2, 28}, 28},
        {{2023, 1, 31}, 31},
        {{2023, 4, 30}, 30},
        {{2023, 12, 31}, 31},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arx::MonthDays(TDateTime::FromDate(c.date)), c.days) << c.date.toString(Qt::ISODate).toStdString();
    }
    // The time of day does not move the month's end.
    EXPECT_EQ(arx::MonthDays(TDateTime::FromDate({2023, 4, 30}) + 0.99), 30);
}

TEST(PlusTime, AddsAndSubtractsTimeOfDay)
{
    const QDate day(2024, 3, 10);
    const TDateTime midnight = TDateTime::FromDate(day);
    const struct {
        TDateTime from;
        int hours, minutes, seconds;
        QDateTime result;
    } cases[] = {
        {midnight, 1, 30, 0, {day, {1, 30}}},
        {midnight, 0, 0, 86400, {day.addDays(1), {0, 0}}},
        {midnight, -1, 0, 0, {day.addDays(-1), {23, 0}}},
        {midnight + 0.5, 0, -90, -30, {day, {10, 29, 30}}},
        {midnight, 48, 0, 1, {day.addDays(2), {0, 0, 1}}},
    };
    // Example: noon (midnight + 0.5) minus 90 minutes and 30 seconds is 10:29:30 the same day. One
    // hour back from midnight lands at 23:00 the day before.
    for (const auto& c : cases) {
        EXPECT_EQ(arx::PlusTime(c.from, c.hours, c.minutes, c.seconds).ToDateTime(), c.result)
            << c.hours << "h " << c.minutes << "m " << c.seconds << "s";
    }
    // 1.5 / 24 is an hour and a half as a fraction of a day, and the comparison is exact.
    EXPECT_EQ(arx::PlusTime(midnight, 1, 30, 0).Days(), midnight.Days() + 1.5 / 24);
}

} // namespace
