#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/MarkedText.h"

// An INI file held in memory: read whole when it is created, changed in
// memory, and written whole by UpdateFile. The layout on disk is the one the
// settings of this program have always had (sections and keys in their
// order, CR LF, an empty line after each section), so files written by older
// releases and by this one can be exchanged.
class TMemIniFile {
public:
    using TEncoding = platform::TextEncoding;

    // Bound to no file: filled by SetStrings, never flushed.
    TMemIniFile();
    // Reads fileName at once if it exists; a missing or unreadable file
    // gives an empty document that will be written in code page 936. A file
    // that exists but cannot be read is never written over.
    explicit TMemIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }
    TEncoding Encoding() const { return FEncoding; }

    // Replaces the whole content by the parsed lines.
    void SetStrings(const QStringList& lines);
    // The lines UpdateFile writes, without line ends.
    QStringList GetStrings() const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Names are matched without regard to case; the first match counts.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else, or a
    // number that does not fit 32 bits, gives defaultValue.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

    // Writes the whole document to FileName(), atomically: either the new
    // file is complete on disk or the old one is left as it was. Throws
    // std::runtime_error naming the file when it cannot be written.
    void UpdateFile();

    // The file's bytes as UpdateFile would write them now, and the encoding
    // it would choose.
    QByteArray ToBytes() const;
    TEncoding EncodingForWrite() const;

private:
    struct TEntry {
        QString Key;
        QString Value;
        bool HasValue = true; // false: a line without "=", kept as it was
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
    };

    void Parse(const QByteArray& bytes);
    QString Text() const;
    TEncoding EncodingFor(const QString& text) const;
    const TSection* FindSection(const QString& name) const;
    TSection& SectionForWrite(const QString& name);
    TSection& AddSection(const QString& name);
    const TEntry* FindEntry(const QString& section, const QString& key) const;

    QString FFileName;
    TEncoding FEncoding = TEncoding::Ansi;
    bool FUnreadable = false;
    std::vector<TSection> FSections;
    QHash<QString, std::size_t> FSectionIndex; // case-folded name -> index
};
