#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <unistd.h>

namespace platform {
namespace {

QString& exeDirOverride()
{
    static QString value;
    return value;
}

QString& userDirOverride()
{
    static QString value;
    return value;
}

WritableProbe& writableProbe()
{
    static WritableProbe probe;
    return probe;
}

QStringList& carriedDataFiles()
{
    static QStringList names;
    return names;
}

// The answer for one program directory, asked once: Config.ini and
// Bookmark.xml must not end up in two places because the answer changed
// while the program ran.
struct PlaceAnswer {
    QString directory;
    bool besideProgram = false;
};

PlaceAnswer& placeAnswer()
{
    static PlaceAnswer answer;
    return answer;
}

QString withSlash(QString dir)
{
    if (!dir.endsWith('/')) {
        dir += '/';
    }
    return dir;
}

// Permission bits alone do not tell (root ignores them, ACLs add rules):
// actually creating a file is the only honest answer.
bool canCreateFileIn(const QString& directory)
{
    QTemporaryFile probe(directory + QStringLiteral(".write-probe-XXXXXX"));
    return probe.open();
}

// Installed by a package or "make install": the program sits in a bin
// directory of a prefix that also holds its menu entry.
bool isInstalled(const QString& exeDir)
{
    const QString menuEntry = exeDir + QStringLiteral("../share/applications/") + programId() + QStringLiteral(".desktop");
    return exeDir.endsWith(QStringLiteral("/bin/")) && QFileInfo::exists(menuEntry);
}

bool dataBesideProgram(const QString& exeDir)
{
    if (isInstalled(exeDir)) {
        return false;
    }
    return writableProbe() ? writableProbe()(exeDir) : canCreateFileIn(exeDir);
}

// Copies a file under a temporary name that only a complete, flushed copy
// loses: a full disk leaves nothing behind, and the rename never replaces a
// file that appeared meanwhile. A failure is dropped; the program then
// starts without the old file, as it did before files were carried.
void copyWithoutReplacing(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = source.readAll();
    QTemporaryFile copy(to + QStringLiteral(".XXXXXX"));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush() || ::fsync(copy.handle()) != 0) {
        return;
    }
    // QFile::rename refuses an existing target. The temporary file object
    // then removes its name, which is gone after a rename and left over
    // after a failed one.
    QFile::rename(copy.fileName(), to);
}

void carryDataFiles(const QString& exeDir, const QString& userDir)
{
    for (const QString& name : carriedDataFiles()) {
        const QString target = userDir + name;
        if (QFileInfo(exeDir + name).isFile() && !QFileInfo::exists(target)) {
            copyWithoutReplacing(exeDir + name, target);
        }
    }
}

} // namespace

QString programId()
{
    return QStringLiteral("mozhou-reader");
}

QString executableDirectory()
{
    if (!exeDirOverride().isEmpty()) {
        return exeDirOverride();
    }
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QDir::currentPath();
    return withSlash(QDir::cleanPath(dir));
}

QString userDataDirectory()
{
    if (!userDirOverride().isEmpty()) {
        return userDirOverride();
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return withSlash(base + u'/' + programId());
}

QString dataDirectory()
{
    const QString exeDir = executableDirectory();
    PlaceAnswer& answer = placeAnswer();
    if (answer.directory != exeDir) {
        answer.besideProgram = dataBesideProgram(exeDir);
        answer.directory = exeDir;
    }
    if (answer.besideProgram) {
        return exeDir;
    }
    const QString userDir = userDataDirectory();
    QDir().mkpath(userDir);
    carryDataFiles(exeDir, userDir);
    return userDir;
}

void setCarriedDataFiles(const QStringList& names)
{
    carriedDataFiles() = names;
}

void setExecutableDirectoryOverride(const QString& directory)
{
    exeDirOverride() = directory.isEmpty() ? QString() : withSlash(directory);
}

QString executableDirectoryOverride()
{
    return exeDirOverride();
}

void setWritableProbe(WritableProbe probe)
{
    writableProbe() = std::move(probe);
    placeAnswer() = {};
}

void setUserDataDirectoryOverride(const QString& directory)
{
    userDirOverride() = directory.isEmpty() ? QString() : withSlash(directory);
}

} // namespace platform
