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

// The answer for one program directory, asked once: Config.ini and
// Bookmark.xml must not end up in two places because the answer changed
// while the program ran.
struct WritableAnswer {
    QString directory;
    bool writable = false;
};

WritableAnswer& writableAnswer()
{
    static WritableAnswer answer;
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
    WritableAnswer& answer = writableAnswer();
    if (answer.directory != exeDir) {
        answer.writable = writableProbe() ? writableProbe()(exeDir) : canCreateFileIn(exeDir);
        answer.directory = exeDir;
    }
    if (answer.writable) {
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
    writableAnswer() = {};
}

void setUserDataDirectoryOverride(const QString& directory)
{
    userDirOverride() = directory.isEmpty() ? QString() : withSlash(directory);
}

} // namespace platform
