#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// The name the program goes by on this desktop: its menu entry, icon and
// per-user folders are named after it.
QString programId();

// Directory of the running executable, ending with '/'.
QString executableDirectory();

// Where the program keeps its data files (Config.ini, Bookmark.xml, ...):
// the executable's directory when the program may write there, otherwise the
// user's configuration directory for this program, created on demand. An
// installed program lives in a directory it cannot write, and losing every
// setting there would be worse than keeping them elsewhere. An installed
// program (in a ".../bin/" directory with
// "../share/applications/mozhou-reader.desktop" beside it) uses the user's
// directory even when it could write its own: root can write /usr/local/bin,
// and one user's settings do not belong there. Before the user's directory
// is returned, each carried data file (see setCarriedDataFiles) that lies
// beside the program and is missing there is copied there. Ends with '/'.
QString dataDirectory();

// The names of the data files that move with the program: settings a user
// left beside an unpacked copy are not lost when the data move to the user's
// directory. Set once at start by the program, which alone knows its files;
// empty by default.
void setCarriedDataFiles(const QStringList& names);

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
