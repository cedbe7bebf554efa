#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "library/ReadingFigures.h"

class TLibrary;

// The reading figures kept in the library: written a portion at a time by
// the counter, summed for the statistics page, the shelf and the status
// line. Like the library, it never throws: figures that cannot be read are
// empty, and a write that fails says so.
class TReadingStats {
public:
    explicit TReadingStats(TLibrary& library);

    // Adds each portion to its book's day. All or nothing: false when the
    // database could not take them, and then none was added.
    bool Add(const std::vector<TReadingPortion>& portions);

    // From `from` to `to`, both included, over all books.
    TReadingSum Sum(QDate from, QDate to);
    TReadingSum SumOfAll();
    // Each day from `from` to `to` with any reading, summed over the books,
    // in order of days (Book is 0).
    std::vector<TReadingPortion> Days(QDate from, QDate to);
    // The books read longest, longest first; at most `count`.
    std::vector<TBookReading> TopBooks(int count);
    std::optional<TBookReading> Book(qint64 book);
    // The speed to expect in `book` (see ExpectedSpeed).
    double SpeedIn(qint64 book);
    // Every book's every day, as "日期,书名,作者,阅读秒数,字数,次数"
    // lines in UTF-8 with a byte-order mark, for a spreadsheet; empty when
    // the days could not be read.
    QByteArray Csv();

private:
    TLibrary& FLibrary;
};
