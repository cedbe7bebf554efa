#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <vector>

#include "reading/ChapterPanelState.h"
#include "view/ReadingLayout.h"

// Where a book was left: the first character at the top of the view, the
// encoding the reader chose for it, and the file as it was then.
struct TBookPlace {
    QString FileName;
    int Position = 0;
    // The encoding menu's choice; NoEncoding when the book is detected anew
    // each time it opens.
    int Encoding = NoEncoding;
    qint64 Size = -1;
    qint64 Modified = 0; // milliseconds since 1970, UTC
    // The chapter rule the reader chose for the book; empty to let the
    // reader choose.
    QString ChapterRule;

    static constexpr int NoEncoding = -1;
    bool operator==(const TBookPlace&) const = default;
};

// The main window's place on the desktop, and how its chapter panel was
// left; a null geometry was never saved.
struct TWindowPlace {
    QRect Geometry;
    bool Maximized = false;
    TChapterPanelState ChapterPanel;
    bool operator==(const TWindowPlace&) const = default;
};

// What the reader remembers between sessions beyond Config.ini, whose
// layout stays as it always was: reading places of the latest books, the
// window's place, whether places are remembered at all, and how the text is
// set on the page. Kept in a UTF-8
// file of its own (Reading.ini), written whole and atomically.
//
// A file that cannot be read or makes no sense counts as damaged: the
// reader starts without remembered places, and the file is left alone until
// it can be read again or is removed, as it may be the user's to mend.
class TReadingState {
public:
    static constexpr int MaxBooks = 200;

    explicit TReadingState(const QString& fileName);

    const QString& FileName() const { return FFileName; }
    bool Damaged() const { return FDamaged; }

    bool Remember = true;
    // Whether the line under the view shows the chapter and the percentage.
    bool StatusLine = true;
    // Spacing, margins and indent of the text; each value that cannot be
    // read is left at its default, the rest of the file stays good.
    TReadingLayout Layout;
    TWindowPlace Window;

    // The place of a book by its path as given (made absolute), or null.
    const TBookPlace* Find(const QString& fileName) const;
    // Makes this the latest book, dropping the oldest beyond MaxBooks.
    void Record(TBookPlace place);
    // The book shown last, or an empty string.
    QString LastBook() const;
    const std::vector<TBookPlace>& Books() const { return FBooks; }

    // Writes the file when anything changed since it was read or written.
    // Returns false, keeping the state in memory, when the file could not be
    // written or is damaged and still there.
    bool Save();

    QByteArray ToBytes() const;

private:
    bool Read(QByteArray& bytes) const;
    bool Parse(const QByteArray& bytes);
    void AdoptBooksBehindOurs(const std::vector<TBookPlace>& books);

    QString FFileName;
    std::vector<TBookPlace> FBooks; // the latest first
    bool FDamaged = false;
    QByteArray FOnDisk; // what the file holds as far as this object knows
};

// The absolute, cleaned path under which a book's place is kept.
QString BookKey(const QString& fileName);
