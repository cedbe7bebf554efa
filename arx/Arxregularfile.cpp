/*
 * Opens a name read-only only when it holds a regular file, and FState tells why not otherwise.
 * The kind is checked by stat on the name, then by fstat on the opened descriptor. Read starts at
 * offset zero, uses pread, and works only when both checks found a regular file.
 */
#include "arx/Arxregularfile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arx {
namespace {

TFileState StateAfterFailure(int Error)
{
    // ENOENT and ENOTDIR mean nothing lies under the name. Other errors, such as EACCES, mean
    // something is there but cannot be opened.
    return Error == ENOENT || Error == ENOTDIR ? TFileState::Missing : TFileState::Unreadable;
}

} // namespace

TRegularFile::TRegularFile(const QString& FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        FState = StateAfterFailure(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        FState = TFileState::NotRegular;
        return;
    }
    // O_NONBLOCK: a fifo put under the name since the check must not make
    // the open wait. On a regular file it changes nothing for the reads.
    FFd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FFd < 0) {
        FState = StateAfterFailure(errno);
        return;
    }
    if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        FState = TFileState::NotRegular;
        ::close(FFd);
        FFd = -1;
        return;
    }
    FState = TFileState::Regular;
    FSize = st.st_size;
}

TRegularFile::~TRegularFile()
{
    if (FFd >= 0) {
        ::close(FFd);
    }
}

qint64 TRegularFile::Read(char* Buffer, qint64 Size)
{
    if (FState != TFileState::Regular) {
        return 0;
    }
    qint64 done = 0;
    while (done < Size) {
        // The offset is the count read so far, so after a short read the next pread continues
        // where the last one stopped.
        const ssize_t n = ::pread(FFd, Buffer + done, static_cast<size_t>(Size - done), done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            FState = TFileState::Unreadable;
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

} // namespace arx
