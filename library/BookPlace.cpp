#include "library/BookPlace.h"

#include <QDir>
#include <QFileInfo>

QString BookKey(const QString& fileName)
{
    return fileName.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}
