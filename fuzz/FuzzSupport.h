#pragma once

// What the fuzz targets share: a broken property ends the run with a line
// that names it, and the files a target reads live in memory where the
// system has such a place, as a disk write per input would make it crawl.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// A book's text from the input: UTF-16LE after a byte-order mark, so stray
// surrogates come too; UTF-8 otherwise.
inline QString bookText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xff\xfe")) {
        const QByteArray units = bytes.mid(2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2);
    }
    return QString::fromUtf8(bytes);
}

// A folder for the whole run, removed when the run ends normally.
inline QString scratchFolder()
{
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/reader-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/reader-fuzz-XXXXXX"));
    require(dir.isValid(), "scratch folder");
    return dir.path();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "scratch file written");
}

} // namespace fuzz
