#pragma once

// Reading and writing Bookmark.xml in tests, through the store itself.

#include <QStringList>

#include "bookmarks/Bookmake.h"

inline void Append(TBookmark& file, const QString& title, const QString& pos)
{
    TBaseBookmark* bookmark = file.FBook->NewItem();
    bookmark->Title = title;
    bookmark->Pos = pos;
}

// Each bookmark as "Title@Pos", in list order.
inline QStringList Titles(const TBookmark& file)
{
    QStringList titles;
    for (int i = 0; i < file.FBook->Count(); ++i) {
        titles << file.FBook->Get(i)->Title + QLatin1Char('@') + file.FBook->Get(i)->Pos;
    }
    return titles;
}

// What Bookmark.xml holds now, as Titles gives it.
inline QStringList LoadTitles()
{
    TBookmark file;
    file.Load();
    return Titles(file);
}
