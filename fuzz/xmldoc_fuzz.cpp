// Any bytes read as an XML document, and as Bookmark.xml, must either be
// refused with std::runtime_error or give a document that survives being
// written and read back: the same tree, and writing reaches a fixed point.
// The bookmarks read back from a saved Bookmark.xml are the ones it was
// saved with. Refusing leaves the document that was there before.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bookmarks/Bookmake.h"
#include "platform/AppPaths.h"
#include "platform/XmlDocument.h"

namespace {

using platform::XmlDocument;
using platform::XmlNode;

const QByteArray kPasswdLine = "root:x:0:0:";

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "xmldoc property failed: %s\n", what);
        std::abort();
    }
}

// The program folder, and with it the data folder, in a scratch folder made
// once: Bookmark.xml goes where the program keeps it.
QString bookmarkFile()
{
    static const QString path = [] {
        static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                     ? QStringLiteral("/dev/shm/reader-fuzz-xmldoc-XXXXXX")
                                     : QDir::tempPath() + QStringLiteral("/reader-fuzz-xmldoc-XXXXXX"));
        require(dir.isValid(), "scratch folder");
        platform::setExecutableDirectoryOverride(dir.path() + QLatin1Char('/'));
        return TBookmark::DefaultFileName();
    }();
    return path;
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "writing the scratch file");
}

// The parts of a tree that XmlNode shows, one line per node.
void describe(const XmlNode& node, int depth, QStringList& lines)
{
    lines << QString(depth, u' ') + (node.isElement() ? QStringLiteral("<") + node.name() : node.name())
                 + (node.isTextElement() ? QStringLiteral(" text ") : QStringLiteral(" "))
                 + QString::number(node.childCount()) + QLatin1Char('=') + node.text();
    for (int i = 0; i < node.childCount(); ++i) {
        describe(node.child(i), depth + 1, lines);
    }
}

QStringList describe(const XmlDocument& doc)
{
    QStringList lines{doc.version(), doc.encoding()};
    describe(doc.documentElement(), 0, lines);
    return lines;
}

bool loads(XmlDocument& doc, const QByteArray& bytes)
{
    try {
        doc.loadFromBytes(bytes, QStringLiteral("fuzz.xml"));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void checkDocument(const QByteArray& input, bool indented)
{
    XmlDocument doc;
    doc.setIndentString(QStringLiteral("\t"));
    doc.setAutoIndent(indented);
    const QByteArray before = doc.toBytes();
    if (!loads(doc, input)) {
        require(doc.documentElement().isNull() && doc.toBytes() == before, "a refused file leaves the document");
        return;
    }
    require(!doc.documentElement().isNull(), "a loaded document has a document element");
    const QByteArray written = doc.toBytes();
    // A file that names another (a DTD, an external entity) must not bring
    // its contents in; /etc/passwd is one every system has.
    require(input.contains(kPasswdLine) || !written.contains(kPasswdLine), "no other file is read");
    XmlDocument again;
    again.setIndentString(QStringLiteral("\t"));
    again.setAutoIndent(indented);
    require(loads(again, written), "a written document reads back");
    require(describe(again) == describe(doc), "a written document reads back as the same tree");
    require(again.toBytes() == written, "writing a document read back gives the same bytes");
}

struct Reading {
    QStringList bookmarks; // "title@pos"
    QString encoding;
    QString rootName;

    bool operator==(const Reading&) const = default;
};

bool readBookmarks(Reading& reading)
{
    TBookmark file;
    file.AutoCreate = false;
    try {
        file.Load();
    } catch (const std::runtime_error&) {
        return false;
    }
    for (int i = 0; i < file.FBook->Count(); ++i) {
        reading.bookmarks << file.FBook->Get(i)->Title + QLatin1Char('@') + file.FBook->Get(i)->Pos;
    }
    reading.encoding = file.Encoding;
    reading.rootName = file.RootName;
    file.Save();
    return true;
}

void checkBookmarks(const QByteArray& input)
{
    writeFile(bookmarkFile(), input);
    Reading first;
    if (!readBookmarks(first)) {
        return;
    }
    Reading second;
    require(readBookmarks(second), "a saved Bookmark.xml reads back");
    require(second == first, "a saved Bookmark.xml gives the bookmarks it was saved with");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkDocument(input, false);
    checkDocument(input, true);
    checkBookmarks(input);
    return 0;
}
