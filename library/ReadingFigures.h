#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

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

// Minimum reading before a speed is trusted.
constexpr qint64 kTrustedSpeedMillis = 5 * 60 * 1000;
// The speed to expect in a book: its own once it was read for a while,
// else the reader's own over `all` books; 0 when neither is known.
double ExpectedSpeed(const TReadingSum& book, const TReadingSum& all);

// Characters still to read in a book `length` characters long, read to
// `percent`; -1 while its length is not known.
qint64 CharsLeft(qint64 length, double percent);

// The lines that tell a book's reading: time and sittings, the first and
// last day, the speed, and the time the rest will take at `speed`.
QStringList ReadingDetails(const TBookReading& book, double speed);

// "约 N 小时 M 分读完" for `chars` still to read at `speed` characters a
// minute; empty when the speed is not known.
QString FinishEstimate(qint64 chars, double speed);
// "每分钟 N 字".
QString SpeedText(double speed);
// "3 小时 5 分", "12 分" or "不到 1 分".
QString DurationText(qint64 millis);
