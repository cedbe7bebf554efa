#pragma once

#include <QString>

#include <optional>

#include "library/BookIdentity.h"
#include "library/BookTitle.h"
#include "library/ReadingFigures.h"

// A book as the shelf lists it.
struct TShelfBook {
    qint64 Id = 0;
    QString Path; // where it was last seen
    QString Title;
    QString Author;
    double Percent = 0;
    QString Chapter;
    qint64 LastRead = 0; // milliseconds since 1970, UTC; 0 for never
    qint64 Added = 0;
    qint64 Size = -1;
    int Encoding = -1; // the encoding it was last read in; -1 before it was read
    qint64 Length = -1; // characters, once shown
    TReadingSum Reading; // all the time spent in it
    bool operator==(const TShelfBook&) const = default;
};

// A file met by an import, with the first bytes that say which book it is
// and the title they give; read off the window's thread.
struct TFoundBook {
    QString Path;
    TBookHead Head;
    std::optional<TBookTitle> Title;

    // Nothing for a file that is no book (empty, unreadable, special).
    static std::optional<TFoundBook> Read(const QString& path);
};
