/*
 * Turns a file name into the absolute, cleaned key under which its place is kept, and a
 * recent-files list into blank places in reverse order.
 */
#include "library/BookPlace.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

QString BookKey(const QString& fileName)
{
    return fileName.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

std::vector<TBookPlace> PlacesAtStart(const QStringList& history)
{
    std::vector<TBookPlace> places(history.size());
    std::transform(history.rbegin(), history.rend(), places.begin(), [](const QString& name) {
        TBookPlace place;
        place.FileName = name;
        return place;
    });
    return places;
}
