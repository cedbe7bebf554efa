#pragma once

#include <QString>
#include <functional>

namespace platform {

// Directory of the running executable, ending with '/'.
QString executableDirectory();

// Where the program keeps its data files (Config.ini, Bookmark.xml, ...):
// the executable's directory when the program may write there, otherwise the
// user's configuration directory for this program, created on demand. An
// installed program lives in a directory it cannot write, and losing every
// setting there would be worse than keeping them elsewhere. Ends with '/'.
QString dataDirectory();

// Seams for tests. An empty override means the real executable directory;
// an empty probe means the real check of write access.
void setExecutableDirectoryOverride(const QString& directory);
QString executableDirectoryOverride();
using WritableProbe = std::function<bool(const QString& directory)>;
void setWritableProbe(WritableProbe probe);
// The per-user fallback directory (not created by this call).
QString userDataDirectory();
void setUserDataDirectoryOverride(const QString& directory);

} // namespace platform
