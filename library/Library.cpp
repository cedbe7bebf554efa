#include "library/Library.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <map>
#include <tuple>

#include "library/BookIdentity.h"

namespace {

constexpr const char* kPlaceColumns =
    "path, position, encoding, size, modified, chapter_rule, percent, chapter, last_read";

TBookPlace PlaceFrom(const sqlite::TStatement& row)
{
    return {row.Text(0), row.Int(1), row.Int(2), row.Int64(3), row.Int64(4), row.Text(5), row.Double(6),
            row.Text(7), row.Int64(8)};
}

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void Warn(const char* what, const std::exception& e)
{
    qWarning("library: %s: %s", what, e.what());
}

} // namespace

TLibrary::TLibrary(const QString& fileName)
    : FDatabase(fileName)
{
    if (Rebuilt()) {
        Salvage(FDatabase.DamagedCopy());
    }
}

// What the damaged file still gives, books and heads alike, read row by row
// until its damage stops the reading; the files themselves are not read.
void TLibrary::Salvage(const QString& damaged)
{
    std::vector<std::pair<qint64, TBookPlace>> books;
    std::vector<std::tuple<qint64, qint64, QByteArray, QByteArray>> heads; // book, length, head, lead
    try {
        sqlite::TDatabase db(damaged, true);
        sqlite::TStatement bookRows =
            db.Prepare((std::string("SELECT ") + kPlaceColumns + ", id FROM books").c_str());
        while (bookRows.Step()) {
            books.emplace_back(bookRows.Int64(9), PlaceFrom(bookRows));
        }
        sqlite::TStatement headRows = db.Prepare("SELECT book, head_length, head, lead FROM heads");
        while (headRows.Step()) {
            heads.emplace_back(headRows.Int64(0), headRows.Int64(1), headRows.Blob(2), headRows.Blob(3));
        }
    } catch (const sqlite::TError& e) {
        Warn("the damaged library gave what it could", e);
    }
    try {
        sqlite::TTransaction transaction(FDatabase.Db());
        std::map<qint64, qint64> newIds;
        for (const auto& [id, place] : books) {
            newIds[id] = AddBook(place, nullptr);
        }
        sqlite::TStatement insert = FDatabase.Db().Prepare(
            "INSERT OR IGNORE INTO heads(head_length, head, lead, book) VALUES(?, ?, ?, ?)");
        for (const auto& [book, length, head, lead] : heads) {
            if (newIds.contains(book)) {
                insert.Bind(1, length).Bind(2, head).Bind(3, lead).Bind(4, newIds[book]).Run();
                insert.Reset();
            }
        }
        transaction.Commit();
    } catch (const sqlite::TError& e) {
        Warn("the books saved from the damaged library could not be kept", e);
    }
}

std::optional<TBookPlace> TLibrary::Find(const QString& path)
{
    try {
        const std::optional<TBookHead> head = TBookHead::Read(path);
        const std::optional<TResolved> book = Resolve(BookKey(path), head ? &*head : nullptr);
        if (!book) {
            return std::nullopt;
        }
        sqlite::TStatement row = FDatabase.Db().Prepare(
            (std::string("SELECT ") + kPlaceColumns + " FROM books WHERE id = ?").c_str());
        row.Bind(1, book->Id);
        return row.Step() ? std::optional(PlaceFrom(row)) : std::nullopt;
    } catch (const sqlite::TError& e) {
        Warn("a place could not be read", e);
        return std::nullopt;
    }
}

bool TLibrary::Record(const TBookPlace& given)
{
    TBookPlace place = given;
    place.FileName = BookKey(place.FileName);
    if (place.FileName.isEmpty()) {
        return false;
    }
    if (place.LastRead == 0) {
        place.LastRead = Now();
    }
    try {
        const std::optional<TBookHead> head = TBookHead::Read(place.FileName);
        sqlite::TTransaction transaction(FDatabase.Db());
        const std::optional<TResolved> book = Resolve(place.FileName, head ? &*head : nullptr);
        if (!book) {
            AddBook(place, head ? &*head : nullptr);
        } else {
            if (book->NewHead && head) {
                AddHead(book->Id, *head);
            }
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
            (std::string("SELECT ") + kPlaceColumns + " FROM books ORDER BY last_read DESC, id DESC").c_str());
        while (rows.Step()) {
            books.push_back(PlaceFrom(rows));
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
    if (head) {
        if (const std::optional<qint64> book = BookByHead(*head)) {
            return TResolved{*book, false};
        }
    }
    if (const std::optional<qint64> book = BookByPath(path)) {
        return TResolved{*book, true};
    }
    return std::nullopt;
}

// The same head, or a shorter one this file begins with: a copy of the
// book taken before chapters were added to it.
std::optional<qint64> TLibrary::BookByHead(const TBookHead& head)
{
    const TBookIdentity identity = head.Identity();
    sqlite::TStatement same = FDatabase.Db().Prepare("SELECT book FROM heads WHERE head_length = ? AND head = ?");
    same.Bind(1, identity.HeadLength).Bind(2, identity.Head);
    if (same.Step()) {
        return same.Int64(0);
    }
    sqlite::TStatement shorter = FDatabase.Db().Prepare(
        "SELECT book, head_length, head FROM heads WHERE lead = ? AND head_length < ? ORDER BY head_length DESC");
    shorter.Bind(1, identity.Lead).Bind(2, identity.HeadLength);
    while (shorter.Step()) {
        if (head.PrefixHash(shorter.Int64(1)) == shorter.Blob(2)) {
            return shorter.Int64(0);
        }
    }
    return std::nullopt;
}

std::optional<qint64> TLibrary::BookByPath(const QString& path)
{
    sqlite::TStatement row =
        FDatabase.Db().Prepare("SELECT id FROM books WHERE path = ? ORDER BY last_read DESC LIMIT 1");
    row.Bind(1, path);
    return row.Step() ? std::optional(row.Int64(0)) : std::nullopt;
}

qint64 TLibrary::AddBook(const TBookPlace& place, const TBookHead* head)
{
    sqlite::TStatement insert = FDatabase.Db().Prepare("INSERT INTO books(path, added) VALUES(?, ?)");
    insert.Bind(1, place.FileName).Bind(2, Now()).Run();
    const qint64 book = FDatabase.Db().LastInsertId();
    if (head) {
        AddHead(book, *head);
    }
    WritePlace(book, place);
    return book;
}

void TLibrary::AddHead(qint64 book, const TBookHead& head)
{
    const TBookIdentity identity = head.Identity();
    sqlite::TStatement insert =
        FDatabase.Db().Prepare("INSERT OR REPLACE INTO heads(head_length, head, lead, book) VALUES(?, ?, ?, ?)");
    insert.Bind(1, identity.HeadLength).Bind(2, identity.Head).Bind(3, identity.Lead).Bind(4, book).Run();
}

void TLibrary::WritePlace(qint64 book, const TBookPlace& place)
{
    sqlite::TStatement update = FDatabase.Db().Prepare(
        "UPDATE books SET path = ?, position = ?, encoding = ?, size = ?, modified = ?, chapter_rule = ?,"
        " percent = ?, chapter = ?, last_read = ? WHERE id = ?");
    update.Bind(1, place.FileName)
        .Bind(2, place.Position)
        .Bind(3, place.Encoding)
        .Bind(4, place.Size)
        .Bind(5, place.Modified)
        .Bind(6, place.ChapterRule)
        .Bind(7, place.Percent)
        .Bind(8, place.Chapter)
        .Bind(9, place.LastRead)
        .Bind(10, book)
        .Run();
}
