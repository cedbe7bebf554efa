// Any bytes read as an INI file must give a document that survives being
// written and read back unchanged, and writing must reach a fixed point.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/MemIniFile.h"

namespace {

using fuzz::require;

TMemIniFile readBytes(const QByteArray& bytes)
{
    static const QString path = fuzz::scratchFolder() + QStringLiteral("/Config.ini");
    fuzz::writeFile(path, bytes);
    return TMemIniFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TMemIniFile first = readBytes(input);
    const QByteArray written = first.ToBytes();
    const TMemIniFile second = readBytes(written);
    require(second.GetStrings() == first.GetStrings(), "lines read back");
    require(second.ToBytes() == written, "written twice alike");

    // What the program looks up must read the same from the written file.
    for (const QString& line : first.GetStrings()) {
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString section = line.mid(1, line.size() - 2);
            require(second.SectionExists(section) == first.SectionExists(section), "sections read back");
        }
    }
    return 0;
}
