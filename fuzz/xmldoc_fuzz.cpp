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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "fuzz/FuzzSupport.h"
#include "bookmarks/Bookmake.h"
#include "platform/AppPaths.h"
#include "platform/XmlDocument.h"

namespace {

using platform::XmlDocument;
using platform::XmlNode;

const QByteArray kPasswdLine = "root:x:0:0:";

using fuzz::require;
using fuzz::writeFile;

// The program folder, and with it the data folder, in a scratch folder made
// once: Bookmark.xml goes where the program keeps it.
QString bookmarkFile()
{
    static const QString path = [] {
        platform::setExecutableDirectoryOverride(fuzz::scratchFolder() + QLatin1Char('/'));
        return TBookmark::DefaultFileName();
    }();
    return path;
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
    QStringList lines{doc.version()};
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

// Whether the input is a document; if so, it must survive a round trip.
bool checkDocument(const QByteArray& input, bool indented)
{
    XmlDocument doc;
    doc.setIndentString(QStringLiteral("\t"));
    doc.setAutoIndent(indented);
    const QByteArray before = doc.toBytes();
    if (!loads(doc, input)) {
        require(doc.documentElement().isNull() && doc.toBytes() == before, "a refused file leaves the document");
        return false;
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
    // UTF-8 is the way out for a document its encoding cannot hold.
    require(again.encoding() == doc.encoding() || again.encoding() == QStringLiteral("UTF-8"),
            "a document is written in its encoding or in UTF-8");
    require(again.toBytes() == written, "writing a document read back gives the same bytes");
    return true;
}

QStringList bookmarksOf(const TBook& book)
{
    QStringList bookmarks;
    for (int i = 0; i < book.Count(); ++i) {
        bookmarks << book.Get(i)->Title + QLatin1Char('@') + book.Get(i)->Pos;
    }
    return bookmarks;
}

struct Reading {
    QStringList bookmarks; // "title@pos"
    QString encoding;
    QString rootName;
};

bool readBookmarks(Reading& reading, bool save)
{
    TBookmark file;
    file.AutoCreate = false;
    try {
        file.Load();
    } catch (const std::runtime_error&) {
        return false;
    }
    reading.bookmarks = bookmarksOf(*file.FBook);
    reading.encoding = file.Encoding;
    reading.rootName = file.RootName;
    if (save) {
        file.Save();
    }
    return true;
}

// The records of Bookmark.xml on a document in memory: whether the document
// holds bookmarks; if so, the ones written read back.
bool checkRecords(const QByteArray& input)
{
    XmlDocument doc;
    require(loads(doc, input), "a document loads again");
    TBook book;
    book.FNode = doc.documentElement();
    try {
        book.LoadFromNode();
    } catch (const std::runtime_error&) {
        return false;
    }
    const QStringList bookmarks = bookmarksOf(book);
    book.SaveToNode();
    XmlDocument again;
    require(loads(again, doc.toBytes()), "written bookmarks read back");
    TBook readBack;
    readBack.FNode = again.documentElement();
    readBack.LoadFromNode();
    require(bookmarksOf(readBack) == bookmarks, "written bookmarks read back unchanged");
    return true;
}

// The same through Bookmark.xml in the data folder, as the program reads it.
void checkBookmarkFile(const QByteArray& input)
{
    writeFile(bookmarkFile(), input);
    Reading first;
    require(readBookmarks(first, true), "Bookmark.xml reads as its document did");
    Reading second;
    require(readBookmarks(second, false), "a saved Bookmark.xml reads back");
    require(second.bookmarks == first.bookmarks && second.rootName == first.rootName,
            "a saved Bookmark.xml gives the bookmarks it was saved with");
    require(second.encoding == first.encoding || second.encoding == QStringLiteral("UTF-8"),
            "Bookmark.xml is saved in its encoding or in UTF-8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Only files that hold bookmarks are read again as Bookmark.xml: the
    // file is read by the same parser and records, and each read of a file
    // costs a 64 MB buffer (XmlDocument::load), slow under the sanitizers.
    if (checkDocument(input, false) && checkDocument(input, true) && checkRecords(input)) {
        checkBookmarkFile(input);
    }
    return 0;
}
