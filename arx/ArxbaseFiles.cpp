/*
 * Implements the file utilities on POSIX calls and the platform helpers: an append-only log,
 * whole-file XML and marker writes, a folder listing filtered by mask and attributes, and a
 * bounded file read. Small owning holders close descriptors and folder streams on every return
 * path. Writes that replace a file go through writeFileAtomically, while the log appends through a
 * single descriptor opened with O_APPEND. Text bound for disk passes through the code page encoder
 * first.
 */
#include "arx/Arxbase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "arx/Arxregularfile.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/MarkedText.h"

namespace arx {
namespace {

// Owns a raw descriptor and closes it at scope exit; copying is deleted so two owners never close
// the same number. A negative value from a failed open is held but never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : FFd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return FFd; }

private:
    int FFd;
};

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Loops because write may accept only part of the bytes; it retries when a signal interrupts and
// gives up on any other error or a zero-byte write.
bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

// Greedy matching with one backtrack point: on a mismatch after '*', the star takes one more
// character and matching resumes. Example: "ab.txt" against "*.txt" fails at 'a', then at 'b',
// then matches from '.'. Letters compare case-folded, and '?' takes any one character.
bool WildcardMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size()
                   && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

// As the desktop search matches: an extension of "*" also takes names
// without one, so "*.*" is every name.
bool MaskMatches(const QString& name, const QString& pattern)
{
    if (WildcardMatch(name, pattern)) {
        return true;
    }
    // chopped(2) drops the ".*", so "*.*" is retried as "*" and a name such as "readme" with no
    // dot still matches.
    return pattern.endsWith(QLatin1String(".*")) && WildcardMatch(name, QStringView(pattern).chopped(2));
}

bool Qualifies(int folder, const char* name, int Attributes)
{
    struct stat st {};
    // Follows a symlink to classify its target; a dangling link is examined itself, so it is still
    // listed as a link rather than dropped.
    if (fstatat(folder, name, &st, 0) != 0 && fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    const bool dotOrDotDot = qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0;
    // Dot names are hidden, but "." and ".." are left to the folder test below.
    if (name[0] == '.' && !dotOrDotDot && !(Attributes & faHidden)) {
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        return (Attributes & faDirectory) != 0;
    }
    // Regular files and links that do not lead to a folder always qualify; fifos, sockets and
    // devices need faSysFile. faReadOnly and faArchive are not tested here.
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) || (Attributes & faSysFile) != 0;
}

std::runtime_error ReadError(const QString& fileName, const QString& reason)
{
    // The message carries the file in native separators followed by the reason.
    return std::runtime_error(
        QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(fileName), reason).toStdString());
}

} // namespace

void WriteLog(const QString& From, const QString& Message)
{
    // One reading of the clock, so a record made at midnight does not get
    // the new date with the old day's time.
    const QDateTime now = QDateTime::currentDateTime();
    // Short date and long time in the system locale; PopupAdForm formats its day with the same
    // short date format.
    const QLocale locale = QLocale::system();
    const QByteArray record = platform::encodeAnsi(
        QStringLiteral("\r\ntime: ") + locale.toString(now.date(), QLocale::ShortFormat) + u' '
        + locale.toString(now.time(), QLocale::LongFormat) + QStringLiteral("\r\nfrom: ") + From
        + QStringLiteral("\r\nmessage: ") + Message + QStringLiteral("\r\n"));
    // O_APPEND puts each record at the end even while another process
    // appends too; a log that cannot be opened is left alone, never
    // recreated empty. O_NONBLOCK keeps a fifo of that name from hanging us.
    const QByteArray path = QFile::encodeName(GetDataPath() + QStringLiteral("debug_log.txt"));
    // Mode 0666 is reduced by the umask; the descriptor closes when log leaves scope, and a failed
    // open (-1) skips the write.
    const FileDescriptor log(::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666));
    if (log.get() >= 0) {
        WriteAll(log.get(), record);
    }
}

void CreateXmlFile(const QString& FileName, const QString& Root, const QString& Encoding)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"") + Encoding + QStringLiteral("\" ?>\r\n<")
        + Root + QStringLiteral(">\r\n</") + Root + QStringLiteral(">\r\n");
    // The whole file is replaced in one step; the std::runtime_error raised when it cannot be
    // written is what the caller sees.
    platform::writeFileAtomically(FileName, platform::encodeAnsi(text));
}

void GetFileList(QStringList* List, const QString& Mask, int Attributes)
{
    if (!List) {
        return;
    }
    const qsizetype slash = Mask.lastIndexOf(u'/');
    const QString prefix = Mask.left(slash + 1);
    const QString pattern = Mask.mid(slash + 1);
    const std::unique_ptr<DIR, DirCloser> folder(
        opendir(prefix.isEmpty() ? "." : QFile::encodeName(prefix).constData()));
    if (!folder) {
        return;
    }
    // Entries come in the folder's own order; "." and ".." are among them and pass only with
    // faDirectory.
    while (const dirent* entry = readdir(folder.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        // The name is matched as decoded text, but the raw bytes go to fstatat, so the lookup uses
        // the exact on-disk name.
        if (MaskMatches(name, pattern) && Qualifies(dirfd(folder.get()), entry->d_name, Attributes)) {
            List->append(prefix + name);
        }
    }
}

int LoadFileToBuf(QString FileName, char*& Buffer, int Size)
{
    TRegularFile file(FileName);
    // A missing file returns before any array is made, which is why Buffer is left alone only in
    // this case.
    if (file.State() == TFileState::Missing) {
        return 0;
    }
    const bool regular = file.State() == TFileState::Regular;
    if (Size < 0) {
        // A file beyond INT_MAX bytes cannot be counted in the result.
        Size = regular && file.Size() <= INT_MAX ? static_cast<int>(file.Size()) : -1;
    }
    // A zero-length array when Size is 0 or negative, so every path below leaves a fresh
    // allocation the caller must delete[].
    Buffer = new char[Size > 0 ? Size : 0];
    if (!regular || Size < 0) {
        return -1;
    }
    // Size is passed to Read as the limit, and Read's count becomes the result.
    return static_cast<int>(file.Read(Buffer, Size));
}

bool PopupAdForm()
{
    // The marker is named after the running executable, so each program sharing the data folder
    // keeps its own day.
    const QString marker = GetDataPath() + QFileInfo(QCoreApplication::applicationFilePath()).fileName()
        + QStringLiteral("_ad.cfg");
    // Days are compared as the locale's short date text, so a change of date format also makes the
    // next call due.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    bool due = true;
    // No marker yet means this is the first call ever, which is due.
    if (QFileInfo::exists(marker)) {
        QFile file(marker);
        if (!file.open(QIODevice::ReadOnly)) {
            throw ReadError(marker, file.errorString());
        }
        const QByteArray bytes = file.readAll();
        // readAll reports no failure itself, so the device error is checked afterwards.
        if (file.error() != QFileDevice::NoError) {
            throw ReadError(marker, file.errorString());
        }
        const QStringList lines = platform::splitLines(platform::decodeMarkedText(bytes).Text);
        // Only the first line counts; an empty file is due.
        due = lines.isEmpty() || lines.first() != today;
    }
    // Written on every call, due or not, so the marker always holds today's text.
    platform::writeFileAtomically(marker, platform::encodeAnsi(today + QStringLiteral("\r\n")));
    return due;
}

} // namespace arx
