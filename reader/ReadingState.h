#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <vector>

#include "library/BookPlace.h"
#include "reading/ChapterPanelState.h"
#include "view/ReadingLayout.h"

// The main window's place on the desktop, and how its chapter panel was
// left; a null geometry was never saved.
struct TWindowPlace {
    QRect Geometry;
    bool Maximized = false;
    TChapterPanelState ChapterPanel;
    bool operator==(const TWindowPlace&) const = default;
};

// How the shelf was left: covers or the list, and its order.
struct TShelfView {
    bool Covers = true;
    int Sort = 0;
    bool operator==(const TShelfView&) const = default;
};

// What the reader remembers between sessions beyond Config.ini, whose
// layout stays as it always was: the window's place, whether places are
// remembered at all, and how the text is set on the page. Kept in a UTF-8
// file of its own (Reading.ini), written whole and atomically.
//
// Earlier releases kept the places of the latest books here too; they are
// read and written back until the library has taken them over (DropBooks).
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
    // Whether it also tells how long the rest of the chapter will take.
    bool ChapterTimeLeft = false;
    // Spacing, margins and indent of the text; each value that cannot be
    // read is left at its default, the rest of the file stays good.
    TReadingLayout Layout;
    TWindowPlace Window;
    TShelfView Shelf;

    // The place of a book by its path as given (made absolute), or null.
    const TBookPlace* Find(const QString& fileName) const;
    // Makes this the latest book, dropping the oldest beyond MaxBooks.
    void Record(TBookPlace place);
    // The book shown last, or an empty string.
    QString LastBook() const;
    const std::vector<TBookPlace>& Books() const { return FBooks; }
    // The places are kept elsewhere now: the next save leaves them out.
    void DropBooks() { FBooks.clear(); }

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
