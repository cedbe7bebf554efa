/*
 * Keeps each book's reading per day in the reading_days table, keyed by book and day number, and
 * reads it back as sums, per-day rows, per-book figures and a CSV export. Add writes every portion
 * in one transaction under TUnflushedCommits. Every read prepares its own statement on the
 * library's connection, catches sqlite::TError, logs it through Warn and returns an empty result,
 * or the rows read so far, instead of throwing. The per-book queries share kBookReading, whose
 * column order BookReadingFrom reads by position, so the two must change together.
 */
#include "library/ReadingStats.h"

#include <QDebug>
#include <limits>

#include "library/Library.h"

namespace {

void Warn(const char* what, const std::exception& e)
{
    qWarning("reading figures: %s: %s", what, e.what());
}

// Days are stored as Julian day numbers, so BETWEEN on integers compares dates and neighbouring
// days differ by one; every query maps back with QDate::fromJulianDay.
qint64 DayNumber(QDate day)
{
    return day.toJulianDay();
}

// The columns of one book's reading: sums of its days joined to the book.
constexpr const char* kBookReading =
    "SELECT b.id, b.title, b.author, b.percent, b.length, IFNULL(SUM(r.millis), 0), IFNULL(SUM(r.chars), 0),"
    " IFNULL(SUM(r.sittings), 0), COUNT(r.day), MIN(r.day), MAX(r.day)"
    " FROM books AS b LEFT JOIN reading_days AS r ON r.book = b.id";

// Reads a kBookReading row by position: 0 to 2 are id, title and author, 5 to 8 the sums and the
// count of days, 3 and 4 percent and length. For a book with no rows in reading_days the LEFT JOIN
// makes MIN and MAX of day NULL, and First and Last keep their value-initialized dates.
TBookReading BookReadingFrom(const sqlite::TStatement& row)
{
    TBookReading book{row.Int64(0), row.Text(1), row.Text(2),
                      {row.Int64(5), row.Int64(6), row.Int(7), row.Int(8)}, {}, {}, row.Double(3), row.Int64(4)};
    if (!row.IsNull(9)) {
        book.First = QDate::fromJulianDay(row.Int64(9));
        book.Last = QDate::fromJulianDay(row.Int64(10));
    }
    return book;
}

// Steps once; an aggregate without GROUP BY yields one row, and a false Step still gives a zero
// sum.
TReadingSum SumFrom(sqlite::TStatement& row)
{
    return row.Step() ? TReadingSum{row.Int64(0), row.Int64(1), row.Int(2), row.Int(3)} : TReadingSum{};
}

// A field as a spreadsheet takes it: quoted when it holds a separator, and
// a title that begins like a formula kept as text, so that opening the
// file runs nothing a file name put there.
QString CsvField(const QString& text)
{
    QString field = text;
    // A leading =, +, -, @, tab or carriage return gets an apostrophe in front: "=1+1" is written
    // as "'=1+1".
    if (!field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front())) {
        field.prepend(u'\'');
    }
    // CSV quoting: the field is wrapped in double quotes and each inner quote doubled, so a"b,c
    // becomes "a""b,c".
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return field;
}

} // namespace

TReadingStats::TReadingStats(TLibrary& library)
    : FLibrary(library)
{
}

bool TReadingStats::Add(const std::vector<TReadingPortion>& portions)
{
    sqlite::TDatabase& db = FLibrary.Db();
    // A minute of figures is not worth a flush of the disk on the window's
    // thread: this commit reaches the disk with the next place written.
    const sqlite::TUnflushedCommits unflushed(db);
    try {
        // Declared after unflushed, so it is destroyed first: a rollback runs while synchronous is
        // still NORMAL, and FULL comes back after it.
        sqlite::TTransaction transaction(db);
        // The upsert adds to an existing row of the same book and day, so portions of one day, in
        // one call or in several, sum instead of failing; it needs a unique key on (book, day).
        sqlite::TStatement add = db.Prepare(
            "INSERT INTO reading_days(book, day, millis, chars, sittings) VALUES(?, ?, ?, ?, ?)"
            " ON CONFLICT(book, day) DO UPDATE SET millis = millis + excluded.millis,"
            " chars = chars + excluded.chars, sittings = sittings + excluded.sittings");
        for (const TReadingPortion& portion : portions) {
            add.Bind(1, portion.Book)
                .Bind(2, DayNumber(portion.Day))
                .Bind(3, portion.Millis)
                .Bind(4, portion.Chars)
                .Bind(5, portion.Sittings)
                .Run();
            // Without the reset the next Bind would fail on a statement already stepped; clearing
            // the bindings also leaves nothing from the last portion.
            add.Reset();
        }
        // An empty vector still commits an empty transaction and returns true.
        transaction.Commit();
        return true;
    } catch (const sqlite::TError& e) {
        // Any TError from BEGIN, a bind, a step or COMMIT lands here; the transaction's destructor
        // has already rolled back the rows inserted, so none is kept.
        Warn("reading time could not be kept", e);
        return false;
    }
}

TReadingSum TReadingStats::Sum(QDate from, QDate to)
{
    try {
        // BETWEEN includes both ends; a day with rows for several books counts once in
        // COUNT(DISTINCT day).
        sqlite::TStatement row = FLibrary.Db().Prepare(
            "SELECT IFNULL(SUM(millis), 0), IFNULL(SUM(chars), 0), IFNULL(SUM(sittings), 0), COUNT(DISTINCT day)"
            " FROM reading_days WHERE day BETWEEN ? AND ?");
        row.Bind(1, DayNumber(from)).Bind(2, DayNumber(to));
        return SumFrom(row);
    } catch (const sqlite::TError& e) {
        Warn("a sum could not be read", e);
        return {};
    }
}

TReadingSum TReadingStats::SumOfAll()
{
    // Julian day 0 up to the largest int covers every day number stored here, so this sums the
    // whole table.
    return Sum(QDate::fromJulianDay(0), QDate::fromJulianDay(std::numeric_limits<int>::max()));
}

std::vector<TReadingPortion> TReadingStats::Days(QDate from, QDate to)
{
    std::vector<TReadingPortion> days;
    try {
        sqlite::TStatement rows = FLibrary.Db().Prepare(
            "SELECT day, SUM(millis), SUM(chars), SUM(sittings) FROM reading_days WHERE day BETWEEN ? AND ?"
            " GROUP BY day ORDER BY day");
        rows.Bind(1, DayNumber(from)).Bind(2, DayNumber(to));
        while (rows.Step()) {
            // The SUMs are never NULL here, since each group has at least one row.
            days.push_back({0, QDate::fromJulianDay(rows.Int64(0)), rows.Int64(1), rows.Int64(2), rows.Int(3)});
        }
    } catch (const sqlite::TError& e) {
        Warn("the days could not be read", e);
    }
    return days;
}

std::vector<TBookReading> TReadingStats::TopBooks(int count)
{
    std::vector<TBookReading> books;
    try {
        sqlite::TStatement rows = FLibrary.Db().Prepare(
            (std::string(kBookReading) + " WHERE r.millis > 0 GROUP BY b.id ORDER BY 6 DESC, b.id LIMIT ?").c_str());
        // SQLite takes a negative LIMIT as no limit.
        rows.Bind(1, count);
        while (rows.Step()) {
            books.push_back(BookReadingFrom(rows));
        }
    } catch (const sqlite::TError& e) {
        Warn("the books read most could not be read", e);
    }
    return books;
}

std::optional<TBookReading> TReadingStats::Book(qint64 book)
{
    try {
        sqlite::TStatement row =
            FLibrary.Db().Prepare((std::string(kBookReading) + " WHERE b.id = ? GROUP BY b.id").c_str());
        row.Bind(1, book);
        return row.Step() ? std::optional(BookReadingFrom(row)) : std::nullopt;
    } catch (const sqlite::TError& e) {
        Warn("a book's reading could not be read", e);
        return std::nullopt;
    }
}

double TReadingStats::SpeedIn(qint64 book)
{
    const std::optional<TBookReading> reading = Book(book);
    // An unknown or unread book goes to ExpectedSpeed as an empty sum next to the sum over all
    // books.
    return ExpectedSpeed(reading ? reading->Sum : TReadingSum{}, SumOfAll());
}

QByteArray TReadingStats::Csv()
{
    // U+FEFF becomes the UTF-8 byte-order mark in toUtf8; every line ends in CRLF.
    QString text = QStringLiteral("\uFEFF日期,书名,作者,阅读秒数,字数,次数\r\n");
    try {
        sqlite::TStatement rows = FLibrary.Db().Prepare(
            "SELECT r.day, b.title, b.author, r.millis, r.chars, r.sittings FROM reading_days AS r"
            " JOIN books AS b ON b.id = r.book ORDER BY r.day, b.title, b.id");
        while (rows.Step()) {
            // Millis become whole seconds by integer division: 1999 ms is written as 1. Only title
            // and author pass through CsvField; the date and numbers hold no comma or quote.
            text += QStringList{QDate::fromJulianDay(rows.Int64(0)).toString(Qt::ISODate), CsvField(rows.Text(1)),
                                CsvField(rows.Text(2)), QString::number(rows.Int64(3) / 1000),
                                QString::number(rows.Int64(4)), QString::number(rows.Int(5))}
                        .join(u',')
                    + QStringLiteral("\r\n");
        }
    } catch (const sqlite::TError& e) {
        Warn("the days could not be exported", e);
        // The lines built before the error are dropped, so a caller gets a whole file or nothing.
        return {};
    }
    return text.toUtf8();
}
