#pragma once

#include <QString>
#include <QtGlobal>

// The foundation library's non-visual utility functions.
namespace arx {

// The running executable's directory, ending with a path separator.
QString GetAppPath();

// The directory data files are kept in: GetAppPath() when the program may
// write there, else the user's configuration directory for this program.
QString GetDataPath();

// Size in bytes of the file, -1 when nothing matches. Wildcards ('*', '?')
// in the file part take the first match in name order. The file is not opened.
qint64 GetFileSize(const QString& FileName);

} // namespace arx
