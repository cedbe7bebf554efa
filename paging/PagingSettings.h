#pragma once

#include <QString>

#include "view/PagedView.h"

// How the reader likes the book set out, kept in a file of ours beside the
// other settings: a scroll or pages, the slide as a page turns, and whether
// each chapter begins a new page.
struct TPagingSettings {
    TPageMode Mode = TPageMode::Scroll;
    bool Animation = true;
    bool ChapterBreaks = true;

    bool operator==(const TPagingSettings&) const = default;

    // Unknown values, or a file that cannot be read, give defaults.
    static TPagingSettings Load(const QString& fileName);
    // Throws std::runtime_error naming the file when it cannot be written.
    void Save(const QString& fileName) const;
};
