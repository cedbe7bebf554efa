#pragma once

#include <QString>

#include "library/BookIdentity.h"

// A book as another computer can know it: by its content, with the title
// the reader gave it and where they left it. Its path means nothing there.
struct TBookEntry {
    qint64 Id = 0;
    TBookIdentity Identity;
    qint64 Size = -1;
    QString Title;
    QString Author;
    bool Named = false; // the reader set the title and author
    int Position = 0;
    double Percent = 0;
    QString Chapter;
    qint64 LastRead = 0; // milliseconds since 1970, UTC; 0 for never
};
