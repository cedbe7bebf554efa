#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "library/BookEntry.h"
#include "library/BookPlace.h"
#include "library/BookTitle.h"
#include "library/LibraryDatabase.h"
#include "library/ShelfBook.h"

class TBookHead;

// Every book the reader has opened, kept in Library.db beside the other
// data files, each with its place. A book is known by its content (see
// TBookHead): moved, renamed or copied, it keeps its place; downloaded again
// with chapters added at its end, too. A file edited where it lies stays
// the book its path was.
//
// Nothing here throws: a library that cannot be read or written costs the
// reader remembered places, never a book.
class TLibrary {
public:
    explicit TLibrary(const QString& fileName);

    bool Persistent() const { return FDatabase.Persistent(); }
    // One line for the reader when a damaged file was moved aside.
    QString Notice() const { return FDatabase.Notice(); }
    bool Rebuilt() const { return !FDatabase.DamagedCopy().isEmpty(); }

    // The place of the book at `path`, wherever the book was read before;
    // nothing for a book never read.
    std::optional<TBookPlace> Find(const QString& path);
    // Keeps the place of the book at place.FileName, adding the book when
    // it is new, and its path as the last it was seen at. A LastRead of 0
    // is now. False when it could not be written.
    bool Record(const TBookPlace& place);
    // The book read last, where it was last seen; empty when none.
    QString LastBook();
    // Places from before the library, the latest first, last saved at
    // `savedAt`: each book not known yet is added with its place, read in
    // that order; one known keeps its own. True once they are safely on
    // disk.
    bool TakeOver(const std::vector<TBookPlace>& places, qint64 savedAt);
    // Every book, the latest read first.
    std::vector<TBookPlace> Books();
    // The file, for a second connection on another thread.
    const QString& FileName() const { return FFileName; }
    // While an import writes thousands of books, the log is copied back into
    // the file by the import's own thread (see CheckpointFrom), not by a
    // commit on the window's thread.
    void SetAutoCheckpoint(bool on);
    // Copies what the log holds into the file without waiting for anyone;
    // on a connection of the caller's thread.
    static void CheckpointFrom(sqlite::TDatabase& connection);

    // The book whose file is at `path`, found as Find finds it; nothing for
    // a book the library does not know.
    std::optional<qint64> BookId(const QString& path);
    // The book's text as last shown is `length` characters long.
    bool SetLength(qint64 book, qint64 length);
    // For the figures kept beside the books (see TReadingStats).
    sqlite::TDatabase& Db() { return FDatabase.Db(); }

    // The books on the shelf, in no order.
    std::vector<TShelfBook> Shelf();
    // The reader's own title and author for a book; the file keeps its name.
    bool Rename(qint64 book, const QString& title, const QString& author);
    // Off the shelf and back (its place is kept meanwhile).
    bool SetOnShelf(qint64 book, bool onShelf);
    // The book's file is now at `path`.
    bool Relocate(qint64 book, const QString& path);
    // Files an import met: each book not known is added, unread; one known
    // comes back on the shelf, and to this path when its own file is gone.
    // Returns how many were added, or -1 when nothing could be written.
    int Import(const std::vector<TFoundBook>& found);

    // Books read or named, each known by its longest head (a book read in
    // several copies has one head for each); a book without a head is not
    // among them.
    std::vector<TBookEntry> Entries();
    std::optional<TBookEntry> Entry(qint64 book);
    // The place reached on another computer, without touching what this
    // one chose for the book (encoding, chapter rule, look).
    bool MovePlace(qint64 book, int position, double percent, const QString& chapter, qint64 lastRead);

private:
    struct TResolved {
        qint64 Id = 0;
        bool NewHead = false; // found by path: the file's head is not yet the book's
    };
    std::optional<TResolved> Resolve(const QString& path, const TBookHead* head);
    std::optional<qint64> BookByHead(const TBookHead& head);
    std::optional<qint64> BookByPath(const QString& path);
    qint64 AddBook(const TBookPlace& place, const TBookHead* head, const std::optional<TBookTitle>& title = {});
    bool ImportOne(const TFoundBook& found);
    bool Change(const char* sql, const std::function<void(sqlite::TStatement&)>& bind);
    void AddHead(qint64 book, const TBookHead& head);
    void WritePlace(qint64 book, const TBookPlace& place);
    // What a damaged file still holds: books, heads and reading days.
    void Salvage(const QString& damaged);

    QString FFileName;
    TLibraryDatabase FDatabase;
    sqlite::TStatementCache FStatements{FDatabase.Db()};
};
