#pragma once

#include <QDate>
#include <QString>

// What a reader did in one book on one local day, as the counter hands it
// over and as Library.db keeps it.
struct TReadingPortion {
    qint64 Book = 0;
    QDate Day;
    qint64 Millis = 0;
    qint64 Chars = 0; // characters advanced, never less than 0
    int Sittings = 0;
    bool operator==(const TReadingPortion&) const = default;
};

// The sums over some days, of one book or of all.
struct TReadingSum {
    qint64 Millis = 0;
    qint64 Chars = 0;
    int Sittings = 0;
    int Days = 0; // days with any reading
    bool operator==(const TReadingSum&) const = default;

    // Characters a minute; 0 until there is enough reading to tell.
    double Speed() const;
};

// All there is to say about one book's reading.
struct TBookReading {
    qint64 Book = 0;
    QString Title;
    QString Author;
    TReadingSum Sum;
    QDate First; // invalid while never read
    QDate Last;
    double Percent = 0;
    qint64 Length = -1; // characters of the text as last shown; -1 before
};

// "约 N 小时 M 分读完" for `chars` still to read at `speed` characters a
// minute; empty when the speed is not known.
QString FinishEstimate(qint64 chars, double speed);
// "3 小时 5 分", "12 分" or "不到 1 分".
QString DurationText(qint64 millis);
