#pragma once

#include <QDate>
#include <QDateTime>
#include <compare>

// A point in time as the form library counts it: days since 1899-12-30
// 00:00, the integral part the date and the fraction the time of day, in
// local time. Settings and records of older releases hold such numbers, and
// adding hours is adding a fraction of a day. Before 1899-12-30 the count
// simply runs on below zero (so -0.25 is 1899-12-29 18:00), which keeps
// arithmetic plain addition.
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days)
        : FDays(days)
    {
    }
    // Midnight of the day.
    static TDateTime FromDate(const QDate& date);
    // Local time; a time in another zone is converted first.
    static TDateTime FromDateTime(const QDateTime& dateTime);
    static TDateTime Now();

    constexpr double Days() const { return FDays; }
    // The day and local time, to the nearest millisecond. Values too far
    // out for a QDate give an invalid date.
    QDate Date() const;
    QDateTime ToDateTime() const;

    constexpr TDateTime operator+(double days) const { return TDateTime(FDays + days); }
    constexpr TDateTime operator-(double days) const { return TDateTime(FDays - days); }
    constexpr double operator-(const TDateTime& other) const { return FDays - other.FDays; }
    constexpr auto operator<=>(const TDateTime&) const = default;

private:
    double FDays = 0;
};
