#include <gtest/gtest.h>

#include "platform/DateTime.h"

namespace {

TEST(TDateTime, CountsDaysSinceTheEndOf1899)
{
    const struct {
        QDate date;
        double days;
    } cases[] = {
        {{1899, 12, 30}, 0},
        {{1900, 1, 1}, 2},
        {{2000, 1, 1}, 36526},
        {{1899, 12, 29}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDateTime::FromDate(c.date).Days(), c.days) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(TDateTime(c.days).Date(), c.date);
    }
}

TEST(TDateTime, TheFractionIsTheLocalTimeOfDay)
{
    const QDateTime noon(QDate(2012, 2, 29), QTime(12, 0));
    EXPECT_EQ(TDateTime::FromDateTime(noon).Days(), TDateTime::FromDate(noon.date()).Days() + 0.5);
    EXPECT_EQ(TDateTime::FromDateTime(noon).ToDateTime(), noon);

    const QDateTime odd(QDate(2023, 7, 1), QTime(23, 59, 59, 999));
    EXPECT_EQ(TDateTime::FromDateTime(odd).ToDateTime(), odd) << "round trip to the millisecond";

    // Below zero the count runs on: a quarter day before the epoch is 18:00
    // of the day before.
    EXPECT_EQ(TDateTime(-0.25).ToDateTime(), QDateTime(QDate(1899, 12, 29), QTime(18, 0)));
    // A hair below the next midnight rounds into it rather than to 24:00.
    EXPECT_EQ(TDateTime(0.9999999999).ToDateTime(), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    EXPECT_FALSE(TDateTime(1e300).Date().isValid());
}

TEST(TDateTime, ArithmeticAndOrder)
{
    const TDateTime day(100);
    EXPECT_EQ((day + 1.5).Days(), 101.5);
    EXPECT_EQ((day - 0.25).Days(), 99.75);
    EXPECT_EQ((day + 2) - day, 2);
    EXPECT_LT(day, day + 0.001);
    EXPECT_EQ(day, TDateTime(100));
    EXPECT_EQ(TDateTime().Days(), 0);
}

} // namespace
