#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A temporary younger than this may still be on its way: another reader
// process may have just created it and not yet locked it, or may be between
// closing it and renaming it over the file. Everything longer (writing,
// syncing) happens under the lock below, so a few seconds are plenty; a
// leftover is removed by whichever save comes after that.
constexpr time_t kLeftoverAge = 10;

// QSaveFile (through QTemporaryFile) names its temporary "<name>.XXXXXX"
// with six random ASCII letters, unless the name itself holds a run of six
// X that it fills instead. Digits are allowed as well, as other Qt versions
// draw them too; nothing else is taken for one of ours.
bool isOurTemporary(const char* entry, const QByteArray& target)
{
    const size_t length = std::strlen(entry);
    if (length != size_t(target.size()) + 7 || std::memcmp(entry, target.constData(), target.size()) != 0
        || entry[target.size()] != '.') {
        return false;
    }
    for (const char* c = entry + target.size() + 1; *c; ++c) {
        const bool alnum = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes a temporary that a killed or crashed save left behind: a regular
// file of ours, untouched for a while and locked by nobody. A save that is
// alive holds the lock (see lockWhileWriting), so its file is never taken
// from under it; the lock dies with its process, however that ends.
void removeIfAbandoned(const QByteArray& path)
{
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()
        || std::time(nullptr) - named.st_mtime < kLeftoverAge) {
        return;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && sameFile(named, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat again {};
        if (::lstat(path.constData(), &again) == 0 && sameFile(again, opened)) {
            ::unlink(path.constData());
        }
    }
    ::close(fd);
}

// A save killed between creating its temporary and renaming it leaves the
// temporary for good; the next save of the same file clears them away. Only
// names QSaveFile gives to temporaries of this very file are looked at, so a
// "Config.ini.bak" or any other file of the user's is never touched. Done
// before writing, as on a full disk the space they take may be what the new
// file needs. Failures are of no concern to the save.
void removeLeftoverTemporaries(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QByteArray target = QFile::encodeName(info.fileName());
    if (target.isEmpty() || target.contains("XXXXXX")) {
        return;
    }
    const QByteArray folder = QFile::encodeName(info.absolutePath()) + '/';
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        return;
    }
    QList<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        if (isOurTemporary(entry->d_name, target)) {
            leftovers << folder + entry->d_name;
        }
    }
    ::closedir(dir);
    for (const QByteArray& path : leftovers) {
        removeIfAbandoned(path);
    }
}

// Marks the temporary as being written by a living process until the save
// is over (the lock goes with the descriptor when QSaveFile closes it).
void lockWhileWriting(QSaveFile& file)
{
    if (file.handle() >= 0) {
        ::flock(file.handle(), LOCK_EX | LOCK_NB);
    }
}

// Unbuffered writes, repeated until all is written: a write cut short (a
// file size limit, a disk that fills up half-way) is followed by one that
// fails and says why. QSaveFile's own buffer would only be flushed when
// committing, where a failure neither keeps the reason nor, in Qt 6.4, even
// stops the truncated file from being renamed over the old one.
void writeAll(QSaveFile& file, const QString& fileName, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw saveError(fileName, reason);
        }
        done += written;
    }
}

// QSaveFile syncs before renaming but ignores a failure; a file whose bytes
// did not reach the disk must not replace one whose bytes did.
void syncToDisk(QSaveFile& file, const QString& fileName)
{
    if (::fdatasync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        const QString reason = qt_error_string(errno);
        file.cancelWriting();
        throw saveError(fileName, reason);
    }
}

} // namespace

std::runtime_error saveError(const QString& fileName, const QString& reason)
{
    return std::runtime_error(QStringLiteral("无法保存文件 %1：%2")
                                  .arg(QDir::toNativeSeparators(fileName), reason)
                                  .toStdString());
}

void writeFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    const QFileInfo info(fileName);
    if (info.isFile() && !info.permissions().testFlag(QFileDevice::WriteOwner)) {
        throw saveError(fileName, QStringLiteral("文件是只读的"));
    }
    removeLeftoverTemporaries(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw saveError(fileName, file.errorString());
    }
    lockWhileWriting(file);
    writeAll(file, fileName, bytes);
    syncToDisk(file, fileName);
    if (!file.commit()) {
        throw saveError(fileName, file.errorString());
    }
}

} // namespace platform
