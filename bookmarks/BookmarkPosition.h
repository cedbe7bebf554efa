#pragma once

#include <QString>

// A bookmark's position as Bookmark.xml keeps it: decimal digits with an
// optional sign, fitting 32 bits, nothing else. Throws std::runtime_error
// with the reader's message otherwise.
int BookmarkPosition(const QString& text);
