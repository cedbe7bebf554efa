#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// How the reader chose to see a book: in which script, empty while they
// have not chosen so the default for new books applies, and whether the
// clutter of web-novel files is cleaned away.
struct TBookLook {
    QString Script;
    bool Clean = false;
    bool operator==(const TBookLook&) const = default;
};

// Where a book was left: the first character at the top of the view, the
// encoding and chapter rule the reader chose for it, the file as it was
// then, and how far in the reader was.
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
    double Percent = 0;
    QString Chapter;      // the title of the chapter at the place
    qint64 LastRead = 0;  // milliseconds since 1970, UTC; 0 for never
    // The encoding the text was last read in, chosen or found.
    int ReadAs = NoEncoding;
    TBookLook Look;

    static constexpr int NoEncoding = -1;
    bool operator==(const TBookPlace&) const = default;
};

// The absolute, cleaned path under which a book's place is kept.
QString BookKey(const QString& fileName);

// The books of a recent-files list (the oldest first) at their starts,
// the latest first.
std::vector<TBookPlace> PlacesAtStart(const QStringList& history);
