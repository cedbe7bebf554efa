#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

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

} // namespace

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
    return withSlash(base + QStringLiteral("/mozhou-reader"));
}

QString dataDirectory()
{
    const QString exeDir = executableDirectory();
    const bool writable = writableProbe() ? writableProbe()(exeDir) : canCreateFileIn(exeDir);
    if (writable) {
        return exeDir;
    }
    const QString userDir = userDataDirectory();
    QDir().mkpath(userDir);
    return userDir;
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
}

void setUserDataDirectoryOverride(const QString& directory)
{
    userDirOverride() = directory.isEmpty() ? QString() : withSlash(directory);
}

} // namespace platform
