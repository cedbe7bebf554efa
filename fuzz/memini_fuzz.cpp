// Any bytes read as an INI file must give a document that survives being
// written and read back unchanged, and writing must reach a fixed point.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "platform/MemIniFile.h"

namespace {

// In memory where the system has such a place: a disk write per input
// would make the fuzzer crawl.
QString scratchFile()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/memini-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/memini-XXXXXX"));
    return dir.filePath(QStringLiteral("Config.ini"));
}

TMemIniFile readBytes(const QByteArray& bytes)
{
    QFile file(scratchFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::abort();
    }
    file.close();
    return TMemIniFile(scratchFile());
}

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TMemIniFile first = readBytes(input);
    const QByteArray written = first.ToBytes();
    const TMemIniFile second = readBytes(written);
    require(second.GetStrings() == first.GetStrings());
    require(second.ToBytes() == written);

    // What the program looks up must read the same from the written file.
    for (const QString& line : first.GetStrings()) {
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString section = line.mid(1, line.size() - 2);
            require(second.SectionExists(section) == first.SectionExists(section));
        }
    }
    return 0;
}
