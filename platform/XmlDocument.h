#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/XmlNode.h"

namespace platform {

namespace xml {
struct Tree;
}

// An XML document in memory, read from and written to files in the encoding
// its declaration names. Reading never touches the network, loads no DTD and
// refuses entity declarations, so a hostile file can neither read other
// files nor blow up into gigabytes. Whitespace-only text between elements is
// indentation, not content: it is dropped on reading, and writing with
// automatic indentation puts it back, one indentation string per level.
class XmlDocument {
public:
    // An empty document (no document element) of the given XML version.
    explicit XmlDocument(const QString& version = QStringLiteral("1.0"));
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // The file the document belongs to; load and save name their own.
    QString fileName() const { return FFileName; }
    void setFileName(const QString& fileName) { FFileName = fileName; }

    // The encoding the declaration names; empty when it names none.
    QString encoding() const;
    void setEncoding(const QString& encoding);
    QString version() const;
    void setVersion(const QString& version);

    QString indentString() const { return FIndentString; }
    void setIndentString(const QString& indent) { FIndentString = indent; }
    bool autoIndent() const { return FAutoIndent; }
    void setAutoIndent(bool on) { FAutoIndent = on; }

    // Null while the document has none.
    XmlNode documentElement() const;
    // Adds the document element; an existing one is replaced.
    XmlNode addDocumentElement(const QString& name);

    // Replaces the whole tree by the file's (or the bytes') document. Throws
    // std::runtime_error naming the source for a missing or unreadable file
    // and for anything that is not well-formed XML; the tree held so far is
    // then kept.
    void load(const QString& fileName);
    void loadFromBytes(const QByteArray& bytes, const QString& sourceName);

    // The document as written: declaration, then the tree, in the declared
    // encoding. Characters that encoding cannot hold become character
    // references. Where no reference can stand (a name, a comment, a
    // processing instruction, a CDATA section) and the encoding lacks a
    // character, the document is written in UTF-8 and declared so: written
    // as the encoding asks, it would not read back, or read back changed.
    // Throws std::runtime_error for an encoding we do not know.
    QByteArray toBytes() const;
    // Writes toBytes() to fileName atomically (platform/AtomicFile.h).
    void save(const QString& fileName) const;

private:
    std::shared_ptr<xml::Tree> FTree;
    QString FFileName;
    QString FIndentString = QStringLiteral("  ");
    bool FAutoIndent = false;
};

} // namespace platform
