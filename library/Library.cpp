/*
 * Keeps each book's reading place in an SQLite database, finding books by the bytes they begin
 * with rather than by their path. A file is read into a TBookHead. Resolve then finds its book by
 * an equal stored head, by a shorter stored head this file begins with, or else by the path it was
 * last seen at. AddBook writes a new row with a guessed title, its head and its place. Writers
 * such as Record, TakeOver, Import, Relocate and Salvage work inside one transaction each. Readers
 * catch SQLite errors, log a warning and return empty or false.
 */
#include "library/Library.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <map>
#include <tuple>

#include "library/BookIdentity.h"
#include "library/BookTitle.h"

namespace {

// The columns every version has, so that a damaged file of any version
// can be read for what it still holds.
constexpr const char* kPlaceColumns =
    "path, position, encoding, size, modified, chapter_rule, percent, chapter, last_read";

// Reads only the nine shared columns in kPlaceColumns order. ReadAs stays NoEncoding and Look
// stays default, here and in CurrentPlaceFrom alike.
TBookPlace PlaceFrom(const sqlite::TStatement& row)
{
    return {row.Text(0), row.Int(1), row.Int(2), row.Int64(3), row.Int64(4), row.Text(5), row.Double(6),
            row.Text(7), row.Int64(8), TBookPlace::NoEncoding, {}};
}

// The columns of places in this version.
const std::string kCurrentPlaceColumns = std::string(kPlaceColumns) + ", script, clean";

// Columns 9 and 10 must be script and clean, so only statements that select kCurrentPlaceColumns
// may use this.
TBookPlace CurrentPlaceFrom(const sqlite::TStatement& row)
{
    TBookPlace place = PlaceFrom(row);
    place.Look = {row.Text(9), row.Int(10) != 0};
    return place;
}

TBookTitle TitleOf(const QString& path, const TBookHead* head)
{
    // The file name is tried first. The text is looked at only when the name gives no author and a
    // head was read.
    TBookTitle title = TBookTitle::FromFileName(QFileInfo(path).completeBaseName());
    if (title.Author.isEmpty() && head) {
        title.Author = TBookTitle::AuthorInText(head->StartText());
    }
    return title;
}

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void Warn(const char* what, const std::exception& e)
{
    qWarning("library: %s: %s", what, e.what());
}

// The reading days a damaged file still gives, under its own book ids; none
// from a file of a version before them.
std::vector<TReadingPortion> DaysOf(sqlite::TDatabase& damaged)
{
    std::vector<TReadingPortion> days;
    try {
        sqlite::TStatement rows = damaged.Prepare("SELECT book, day, millis, chars, sittings FROM reading_days");
        while (rows.Step()) {
            // Days are stored as Julian day numbers, so they convert back with no time zone
            // involved.
            days.push_back({rows.Int64(0), QDate::fromJulianDay(rows.Int64(1)), rows.Int64(2), rows.Int64(3),
                            rows.Int(4)});
        }
    } catch (const sqlite::TError& e) {
        // A file from a version without reading_days fails here and gives no days, while its books
        // and heads still come through.
        Warn("the damaged library gave what reading days it could", e);
    }
    return days;
}

} // namespace

std::optional<TFoundBook> TFoundBook::Read(const QString& path)
{
    std::optional<TBookHead> head = TBookHead::Read(path);
    if (!head) {
        return std::nullopt;
    }
    TBookTitle title = TitleOf(path, &*head);
    return TFoundBook{path, std::move(*head), std::move(title)};
}

TLibrary::TLibrary(const QString& fileName)
    : FFileName(fileName)
    , FDatabase(fileName)
{
    // When Rebuilt() is true, the damaged copy's rows are taken in before the library is used.
    if (Rebuilt()) {
        Salvage(FDatabase.DamagedCopy());
    }
}

// What the damaged file still gives, books and heads alike, read row by row
// until its damage stops the reading; the files themselves are not read.
void TLibrary::Salvage(const QString& damaged)
{
    // Rows are gathered first, and the damaged database closes at the end of the try block, before
    // anything is written to the new one.
    std::vector<std::pair<qint64, TBookPlace>> books;
    std::vector<std::tuple<qint64, qint64, QByteArray, QByteArray>> heads; // book, length, head, lead
    std::vector<TReadingPortion> days;
    // Each table is read on its own: damage that stops one leaves the other.
    try {
        sqlite::TDatabase db(damaged, true);
        try {
            sqlite::TStatement bookRows =
                db.Prepare((std::string("SELECT ") + kPlaceColumns + ", id FROM books").c_str());
            while (bookRows.Step()) {
                books.emplace_back(bookRows.Int64(9), PlaceFrom(bookRows));
            }
        } catch (const sqlite::TError& e) {
            Warn("the damaged library gave what books it could", e);
        }
        try {
            sqlite::TStatement headRows = db.Prepare("SELECT book, head_length, head, lead FROM heads");
            while (headRows.Step()) {
                heads.emplace_back(headRows.Int64(0), headRows.Int64(1), headRows.Blob(2), headRows.Blob(3));
            }
        } catch (const sqlite::TError& e) {
            Warn("the damaged library gave what heads it could", e);
        }
        days = DaysOf(db);
    } catch (const sqlite::TError& e) {
        Warn("the damaged library could not be read", e);
    }
    try {
        sqlite::TTransaction transaction(FDatabase.Db());
        std::map<qint64, qint64> newIds;
        for (const auto& [id, place] : books) {
            // No file is read here, so the title is guessed from the path alone and the place gets
            // a new added time.
            newIds[id] = AddBook(place, nullptr);
        }
        sqlite::TStatement insert = FDatabase.Db().Prepare(
            "INSERT OR IGNORE INTO heads(head_length, head, lead, book) VALUES(?, ?, ?, ?)");
        for (const auto& [book, length, head, lead] : heads) {
            // Heads and days of books whose rows could not be read are dropped, since they have no
            // new id.
            if (newIds.contains(book)) {
                // Rows the table refuses as duplicates are skipped instead of failing the whole
                // salvage.
                insert.Bind(1, length).Bind(2, head).Bind(3, lead).Bind(4, newIds[book]).Run();
                // Reset lets the same prepared statement be bound and run for the next row.
                insert.Reset();
            }
        }
        sqlite::TStatement addDay = FDatabase.Db().Prepare(
            "INSERT OR IGNORE INTO reading_days(book, day, millis, chars, sittings) VALUES(?, ?, ?, ?, ?)");
        for (const TReadingPortion& day : days) {
            if (newIds.contains(day.Book)) {
                addDay.Bind(1, newIds[day.Book]).Bind(2, day.Day.toJulianDay()).Bind(3, day.Millis);
                addDay.Bind(4, day.Chars).Bind(5, day.Sittings).Run();
                addDay.Reset();
            }
        }
        // The commit comes after every insert, so an error thrown on the way skips it.
        transaction.Commit();
    } catch (const sqlite::TError& e) {
        Warn("the books saved from the damaged library could not be kept", e);
    }
}

std::optional<TBookPlace> TLibrary::Find(const QString& path)
{
    try {
        // The book is resolved from the file's current content, then its full place is read by id.
        const std::optional<qint64> book = BookId(path);
        if (!book) {
            return std::nullopt;
        }
        sqlite::TStatement row =
            FDatabase.Db().Prepare(("SELECT " + kCurrentPlaceColumns + " FROM books WHERE id = ?").c_str());
        row.Bind(1, *book);
        return row.Step() ? std::optional(CurrentPlaceFrom(row)) : std::nullopt;
    } catch (const sqlite::TError& e) {
        Warn("a place could not be read", e);
        return std::nullopt;
    }
}

std::optional<qint64> TLibrary::BookId(const QString& path)
{
    try {
        // An unreadable or missing file gives no head, and the book is then looked up by path
        // alone.
        const std::optional<TBookHead> head = TBookHead::Read(path);
        const std::optional<TResolved> book = Resolve(BookKey(path), head ? &*head : nullptr);
        return book ? std::optional(book->Id) : std::nullopt;
    } catch (const sqlite::TError& e) {
        Warn("a book could not be looked up", e);
        return std::nullopt;
    }
}

bool TLibrary::SetLength(qint64 book, qint64 length)
{
    return Change("UPDATE books SET length = ? WHERE id = ?",
                  [&](sqlite::TStatement& s) { s.Bind(1, length).Bind(2, book); });
}

bool TLibrary::Record(const TBookPlace& given)
{
    TBookPlace place = given;
    place.FileName = BookKey(place.FileName);
    if (place.FileName.isEmpty()) {
        // An empty file name has no key and is never stored.
        return false;
    }
    if (place.LastRead == 0) {
        // A zero LastRead means the place is stamped as read now.
        place.LastRead = Now();
    }
    try {
        // The file is read before the transaction begins, and the same head is used for both
        // lookup and insert.
        const std::optional<TBookHead> head = TBookHead::Read(place.FileName);
        sqlite::TTransaction transaction(FDatabase.Db());
        const std::optional<TResolved> book = Resolve(place.FileName, head ? &*head : nullptr);
        if (!book) {
            // An unknown file becomes a new book, with its title guessed from the name and text.
            AddBook(place, head ? &*head : nullptr);
        } else {
            // NewHead means the book was found only by path: the file was edited there or its
            // content was never stored. Its head is added so that the content finds the book next
            // time.
            if (book->NewHead && head) {
                AddHead(book->Id, *head);
            }
            // WritePlace also rewrites the path, so a book found by its head at a new location
            // moves there.
            WritePlace(book->Id, place);
        }
        transaction.Commit();
        return true;
    } catch (const sqlite::TError& e) {
        Warn("a place could not be kept", e);
        return false;
    }
}

QString TLibrary::LastBook()
{
    try {
        sqlite::TStatement row =
            FDatabase.Db().Prepare("SELECT path FROM books WHERE last_read > 0 ORDER BY last_read DESC LIMIT 1");
        return row.Step() ? row.Text(0) : QString();
    } catch (const sqlite::TError& e) {
        Warn("the last book could not be read", e);
        return {};
    }
}

// Takes in places from an older list. A book already known by head or path is left as it is, so
// running this twice adds nothing the second time.
bool TLibrary::TakeOver(const std::vector<TBookPlace>& places, qint64 savedAt)
{
    try {
        sqlite::TTransaction transaction(FDatabase.Db());
        qint64 readAt = savedAt;
        for (const TBookPlace& given : places) {
            TBookPlace place = given;
            place.FileName = BookKey(place.FileName);
            // A millisecond apart keeps them in the order they were read.
            place.LastRead = place.LastRead > 0 ? place.LastRead : readAt--;
            const std::optional<TBookHead> head = TBookHead::Read(place.FileName);
            if (place.FileName.isEmpty() || Resolve(place.FileName, head ? &*head : nullptr)) {
                continue;
            }
            AddBook(place, head ? &*head : nullptr);
        }
        transaction.Commit();
        return Persistent();
    } catch (const sqlite::TError& e) {
        Warn("the places of earlier releases could not be taken over", e);
        return false;
    }
}

std::vector<TBookPlace> TLibrary::Books()
{
    std::vector<TBookPlace> books;
    try {
        sqlite::TStatement rows = FDatabase.Db().Prepare(
            ("SELECT " + kCurrentPlaceColumns + " FROM books ORDER BY last_read DESC, id DESC").c_str());
        while (rows.Step()) {
            books.push_back(CurrentPlaceFrom(rows));
        }
    } catch (const sqlite::TError& e) {
        Warn("the books could not be read", e);
    }
    return books;
}

// The book the file is: by its head, else the book last seen at its path
// (the file was edited there, or its content was never seen).
std::optional<TLibrary::TResolved> TLibrary::Resolve(const QString& path, const TBookHead* head)
{
    // A match by content wins over the path, and NewHead stays false because the head is already
    // stored.
    if (head) {
        if (const std::optional<qint64> book = BookByHead(*head)) {
            return TResolved{*book, false};
        }
    }
    if (const std::optional<qint64> book = BookByPath(path)) {
        // Found only by path: the caller is told the file's head is new to this book.
        return TResolved{*book, true};
    }
    return std::nullopt;
}

// The same head, or a shorter one this file begins with: a copy of the
// book taken before chapters were added to it.
std::optional<qint64> TLibrary::BookByHead(const TBookHead& head)
{
    const TBookIdentity& identity = head.Identity();
    {
        // An exact match needs both the same length and the same hash.
        const auto same = FStatements.Get("SELECT book FROM heads WHERE head_length = ? AND head = ?");
        same->Bind(1, identity.HeadLength).Bind(2, identity.Head);
        if (same->Step()) {
            return same->Int64(0);
        }
    }
    const auto shorter = FStatements.Get(
        "SELECT book, head_length, head FROM heads WHERE lead = ? AND head_length < ? ORDER BY head_length DESC");
    shorter->Bind(1, identity.Lead).Bind(2, identity.HeadLength);
    while (shorter->Step()) {
        // Confirms the match by hashing this file's first head_length bytes: a stored 20 000-byte
        // head matches when this file's first 20 000 bytes hash the same.
        if (head.PrefixHash(shorter->Int64(1)) == shorter->Blob(2)) {
            return shorter->Int64(0);
        }
    }
    return std::nullopt;
}

std::optional<qint64> TLibrary::BookByPath(const QString& path)
{
    // Several books may have been left at one path; the one read most recently wins.
    const auto row = FStatements.Get("SELECT id FROM books WHERE path = ? ORDER BY last_read DESC LIMIT 1");
    row->Bind(1, path);
    return row->Step() ? std::optional(row->Int64(0)) : std::nullopt;
}

qint64 TLibrary::AddBook(const TBookPlace& place, const TBookHead* head, const std::optional<TBookTitle>& known)
{
    // A title passed in by an import is used as given instead of being guessed again.
    const TBookTitle title = known ? *known : TitleOf(place.FileName, head);
    FStatements.Get("INSERT INTO books(path, added, title, author) VALUES(?, ?, ?, ?)")
        ->Bind(1, place.FileName)
        .Bind(2, Now())
        .Bind(3, title.Title)
        .Bind(4, title.Author)
        .Run();
    // The new row's id is taken right after the insert, before any other insert on this
    // connection.
    const qint64 book = FDatabase.Db().LastInsertId();
    if (head) {
        AddHead(book, *head);
    }
    // The rest of the place goes through WritePlace, which also sets on_shelf, so every added book
    // starts on the shelf.
    WritePlace(book, place);
    return book;
}

void TLibrary::AddHead(qint64 book, const TBookHead& head)
{
    const TBookIdentity& identity = head.Identity();
    // Where the table finds the row already there, it is replaced, so the head then belongs to
    // this book.
    FStatements.Get("INSERT OR REPLACE INTO heads(head_length, head, lead, book) VALUES(?, ?, ?, ?)")
        ->Bind(1, identity.HeadLength)
        .Bind(2, identity.Head)
        .Bind(3, identity.Lead)
        .Bind(4, book)
        .Run();
}

void TLibrary::WritePlace(qint64 book, const TBookPlace& place)
{
    // Writes every field of the place, except size in the place's own terms, and puts the book
    // back on the shelf.
    FStatements
        .Get("UPDATE books SET path = ?, position = ?, encoding = ?, size = ?, modified = ?, chapter_rule = ?,"
             " percent = ?, chapter = ?, last_read = ?, read_as = ?, script = ?, clean = ?,"
             " on_shelf = 1 WHERE id = ?")
        ->Bind(1, place.FileName)
        .Bind(2, place.Position)
        .Bind(3, place.Encoding)
        .Bind(4, place.Size)
        .Bind(5, place.Modified)
        .Bind(6, place.ChapterRule)
        .Bind(7, place.Percent)
        .Bind(8, place.Chapter)
        .Bind(9, place.LastRead)
        .Bind(10, place.ReadAs)
        .Bind(11, place.Look.Script)
        .Bind(12, place.Look.Clean ? 1 : 0)
        .Bind(13, book)
        .Run();
}

namespace {

// Each book's heads, the longest first: it stands for the book, a shorter
// one is an older copy.
constexpr const char* kEntrySelect =
    "SELECT b.id, b.size, b.title, b.author, b.named, b.position, b.percent, b.chapter, b.last_read,"
    " h.head_length, h.head, h.lead FROM books AS b JOIN heads AS h ON h.book = b.id";
// Each book's rows come together, with the longest head first and ties broken by hash, so the
// first row stands for the book.
constexpr const char* kEntryOrder = " ORDER BY b.id, h.head_length DESC, h.head";

TBookEntry EntryFrom(const sqlite::TStatement& row)
{
    // The identity is built from columns 11, 10 and 9, that is lead, head and length, in the
    // struct's order.
    return {row.Int64(0), {row.Blob(11), row.Blob(10), row.Int64(9)}, row.Int64(1), row.Text(2), row.Text(3),
            row.Int(4) != 0, row.Int(5), row.Double(6), row.Text(7), row.Int64(8)};
}

} // namespace

std::vector<TBookEntry> TLibrary::Entries()
{
    std::vector<TBookEntry> entries;
    try {
        static const std::string sql =
            std::string(kEntrySelect) + " WHERE b.last_read > 0 OR b.named = 1" + kEntryOrder;
        sqlite::TStatement rows = FDatabase.Db().Prepare(sql.c_str());
        while (rows.Step()) {
            TBookEntry entry = EntryFrom(rows);
            // Later rows for the same id carry its shorter, older heads and are skipped.
            if (entries.empty() || entries.back().Id != entry.Id) {
                entries.push_back(std::move(entry));
            }
        }
    } catch (const sqlite::TError& e) {
        Warn("the books to share could not be read", e);
    }
    return entries;
}

std::optional<TBookEntry> TLibrary::Entry(qint64 book)
{
    try {
        // With the order, LIMIT 1 gives the longest head. The join is inner, so a book with no
        // stored head gives nothing.
        static const std::string sql = std::string(kEntrySelect) + " WHERE b.id = ?" + kEntryOrder + " LIMIT 1";
        sqlite::TStatement row = FDatabase.Db().Prepare(sql.c_str());
        row.Bind(1, book);
        if (row.Step()) {
            return EntryFrom(row);
        }
    } catch (const sqlite::TError& e) {
        Warn("a book to share could not be read", e);
    }
    return std::nullopt;
}

bool TLibrary::MovePlace(qint64 book, int position, double percent, const QString& chapter, qint64 lastRead)
{
    // Moves only the reading place; path, shelf state and look are left as they are.
    return Change("UPDATE books SET position = ?, percent = ?, chapter = ?, last_read = ? WHERE id = ?",
                  [&](sqlite::TStatement& s) {
                      s.Bind(1, position).Bind(2, percent).Bind(3, chapter).Bind(4, lastRead).Bind(5, book);
                  });
}

void TLibrary::SetAutoCheckpoint(bool on)
{
    // SQLite's own default: a checkpoint once the log passes a thousand pages.
    FDatabase.Db().TryExec(on ? "PRAGMA wal_autocheckpoint = 1000" : "PRAGMA wal_autocheckpoint = 0");
}

void TLibrary::CheckpointFrom(sqlite::TDatabase& connection)
{
    // A passive checkpoint copies what it can without waiting on other readers or writers, and
    // runs on the connection passed in.
    connection.TryExec("PRAGMA wal_checkpoint(PASSIVE)");
}

std::vector<TShelfBook> TLibrary::Shelf()
{
    std::vector<TShelfBook> books;
    try {
        // Each book's reading summed in one pass over the days, not a
        // look-up per book: the shelf may hold tens of thousands.
        sqlite::TStatement rows = FDatabase.Db().Prepare(
            "SELECT id, path, title, author, percent, chapter, last_read, added, size, read_as, length,"
            " IFNULL(r.millis, 0), IFNULL(r.chars, 0), IFNULL(r.sittings, 0), IFNULL(r.days, 0)"
            " FROM books LEFT JOIN (SELECT book, SUM(millis) AS millis, SUM(chars) AS chars,"
            " SUM(sittings) AS sittings, COUNT(*) AS days FROM reading_days GROUP BY book) AS r"
            " ON r.book = books.id"
            " WHERE on_shelf = 1");
        while (rows.Step()) {
            books.push_back({rows.Int64(0), rows.Text(1), rows.Text(2), rows.Text(3), rows.Double(4), rows.Text(5),
                             rows.Int64(6), rows.Int64(7), rows.Int64(8), rows.Int(9), rows.Int64(10),
                             {rows.Int64(11), rows.Int64(12), rows.Int(13), rows.Int(14)}});
        }
    } catch (const sqlite::TError& e) {
        Warn("the shelf could not be read", e);
    }
    return books;
}

// Runs one statement outside any transaction. Errors are logged and reported as false, never
// thrown.
bool TLibrary::Change(const char* sql, const std::function<void(sqlite::TStatement&)>& bind)
{
    try {
        sqlite::TStatement change = FDatabase.Db().Prepare(sql);
        bind(change);
        change.Run();
        return true;
    } catch (const sqlite::TError& e) {
        Warn("a book could not be changed", e);
        return false;
    }
}

bool TLibrary::Rename(qint64 book, const QString& title, const QString& author)
{
    // named = 1 marks the names as the reader's own, which lets Entries share the book even if it
    // was never read.
    return Change("UPDATE books SET title = ?, author = ?, named = 1 WHERE id = ?",
                  [&](sqlite::TStatement& s) { s.Bind(1, title.trimmed()).Bind(2, author.trimmed()).Bind(3, book); });
}

bool TLibrary::SetOnShelf(qint64 book, bool onShelf)
{
    return Change("UPDATE books SET on_shelf = ? WHERE id = ?",
                  [&](sqlite::TStatement& s) { s.Bind(1, onShelf ? 1 : 0).Bind(2, book); });
}

bool TLibrary::Relocate(qint64 book, const QString& path)
{
    const QString key = BookKey(path);
    // The new file is read before the update. If it cannot be read, the book still moves, with
    // size -1 and no new head.
    const std::optional<TBookHead> head = TBookHead::Read(key);
    try {
        sqlite::TTransaction transaction(FDatabase.Db());
        sqlite::TStatement move = FDatabase.Db().Prepare("UPDATE books SET path = ?, size = ? WHERE id = ?");
        move.Bind(1, key).Bind(2, head ? head->FileSize() : qint64(-1)).Bind(3, book).Run();
        if (head) {
            AddHead(book, *head);
        }
        transaction.Commit();
        return true;
    } catch (const sqlite::TError& e) {
        Warn("a book could not be moved", e);
        return false;
    }
}

// Returns how many books were new, or -1 when SQLite failed and the commit was skipped. Books
// already known count as 0.
int TLibrary::Import(const std::vector<TFoundBook>& found)
{
    try {
        // An import writes thousands of books.
        const sqlite::TUnflushedCommits unflushed(FDatabase.Db());
        sqlite::TTransaction transaction(FDatabase.Db());
        int added = 0;
        for (const TFoundBook& book : found) {
            added += ImportOne(book) ? 1 : 0;
        }
        transaction.Commit();
        return added;
    } catch (const sqlite::TError& e) {
        Warn("the imported books could not be kept", e);
        return -1;
    }
}

// Whether the book was new.
bool TLibrary::ImportOne(const TFoundBook& found)
{
    const QString path = BookKey(found.Path);
    // Only content is matched here, unlike Resolve, so a file at a known path with new content
    // becomes a new book.
    const std::optional<qint64> known = BookByHead(found.Head);
    if (!known) {
        TBookPlace place;
        place.FileName = path;
        place.Size = found.Head.FileSize();
        AddBook(place, &found.Head, found.Title);
        return true;
    }
    bool gone = false;
    {
        const auto was = FStatements.Get("SELECT path FROM books WHERE id = ?");
        was->Bind(1, *known);
        // The known book counts as gone when its stored path no longer names a regular file. It
        // then takes the found path; otherwise it keeps its path and is only put back on the
        // shelf.
        gone = was->Step() && !QFileInfo(was->Text(0)).isFile();
    }
    if (gone) {
        FStatements.Get("UPDATE books SET on_shelf = 1, path = ? WHERE id = ?")->Bind(1, path).Bind(2, *known).Run();
    } else {
        FStatements.Get("UPDATE books SET on_shelf = 1 WHERE id = ?")->Bind(1, *known).Run();
    }
    return false;
}
