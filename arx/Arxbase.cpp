/*
 * Locates the program's folders through the platform layer and measures a file by name, falling
 * back to the first wildcard match in its folder.
 */
#include "arx/Arxbase.h"

#include <QDir>
#include <QFileInfo>

#include "platform/AppPaths.h"

namespace arx {

QString GetAppPath()
{
    return platform::executableDirectory();
}

QString GetDataPath()
{
    return platform::dataDirectory();
}

qint64 GetFileSize(const QString& FileName)
{
    const QFileInfo direct(FileName);
    if (direct.exists()) {
        // An existing folder or other non-file counts as size 0, not -1.
        return direct.isFile() ? direct.size() : 0;
    }
    const QString pattern = direct.fileName();
    // Without a wildcard in the name part there is nothing to search, so a missing file gives -1
    // at once.
    if (!pattern.contains('*') && !pattern.contains('?')) {
        return -1;
    }
    // Sorting by name makes the first match predictable, and hidden and system entries are
    // included so they can match too.
    const QFileInfoList matches = direct.dir().entryInfoList(
        {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (matches.isEmpty()) {
        return -1;
    }
    return matches.first().isFile() ? matches.first().size() : 0;
}

} // namespace arx
