// Library.db is ours, but disks damage it and other tools touch it. Any
// bytes under that name must give a library that opens, keeps a place and
// gives it back; bytes that are no sound database are set aside as they
// were, under their dated name, and the library starts again.
#include <QDir>
#include <QFile>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "library/Library.h"

namespace {

using fuzz::require;

void clearFolder(const QDir& folder)
{
    for (const QString& name : folder.entryList({QStringLiteral("Library*")}, QDir::Files)) {
        QFile::remove(folder.filePath(name));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QDir folder(fuzz::scratchFolder());
    static const QString book = [] {
        const QString path = folder.filePath(QStringLiteral("《书》作者：某人.txt"));
        fuzz::writeFile(path, QByteArray("第一章\n").repeated(500));
        return path;
    }();
    clearFolder(folder);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::writeFile(folder.filePath(QStringLiteral("Library.db")), bytes);
    {
        TLibrary library(folder.filePath(QStringLiteral("Library.db")));
        if (library.Rebuilt()) {
            const QStringList aside = folder.entryList({QStringLiteral("Library.damaged-*.db")}, QDir::Files);
            require(aside.size() == 1, "one damaged copy");
            QFile copy(folder.filePath(aside[0]));
            require(copy.open(QIODevice::ReadOnly) && copy.readAll() == bytes, "the damaged copy is the file as it was");
            require(!library.Notice().isEmpty() && !library.Notice().contains(u'\n'), "told in one line");
        }
        library.Shelf();
        library.Books();
        TBookPlace place;
        place.FileName = book;
        place.Position = 1234;
        require(library.Record(place), "a place is kept");
        const std::optional<TBookPlace> found = library.Find(book);
        require(found && found->Position == 1234, "the place comes back");
    }
    clearFolder(folder);
    return 0;
}
