#pragma once

// The user's three files saved through the program's own objects into the
// data folder, with contents of realistic size that tell two versions apart.

#include <QString>

#include "bookmarks/Bookmake.h"
#include "reader/Config.h"
#include "reader/ProductConstants.h"
#include "reader/ReadingState.h"

inline QString SavedBookPath(int version, int index)
{
    return QStringLiteral("/home/读者/下载/小说/第%1批/长篇连载之%2，书名很长的一部网络小说.txt").arg(version).arg(index);
}

// Config.ini: the display settings and the twenty latest books.
inline void SaveConfigVersion(int version)
{
    TConfig config;
    TFileHistory history;
    config.LoadConfig();
    history.LoadConfig();
    config.FScrollTime = 100 + version;
    config.FPageTime = 5 + version;
    config.FBackColor = 0xE0F0F0 + version;
    for (int i = 0; i < 20; ++i) {
        history.Add(SavedBookPath(version, i));
    }
    history.WriteConfig();
    config.SaveConfig();
}

// Bookmark.xml: count bookmarks, in place of whatever it held.
inline void SaveBookmarksVersion(int version, int count)
{
    TBookmark file;
    file.Load();
    file.FBook->Clear();
    for (int i = 0; i < count; ++i) {
        TBaseBookmark* bookmark = file.FBook->NewItem();
        bookmark->Title = QStringLiteral("第%1章 风起云涌，书签%2").arg(i).arg(version);
        bookmark->Pos = QString::number(i * 1000 + version);
    }
    file.Save();
}

// Reading.ini: the places of count books, which push out all others when
// count is TReadingState::MaxBooks. Whether the save succeeded.
inline bool SaveReadingPlacesVersion(int version, int count)
{
    TReadingState state(GetReadingFileName());
    state.Window = {QRect(10 + version, 20, 900, 700), version % 2 == 1, {version % 2 == 1, 200 + version}};
    for (int i = count - 1; i >= 0; --i) {
        TBookPlace place;
        place.FileName = SavedBookPath(version, i);
        place.Position = i * 100 + version;
        place.Size = 1000 + i;
        place.Modified = 1765000000000 + i;
        state.Record(place);
    }
    return state.Save();
}
