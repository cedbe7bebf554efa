#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files and web pages as a string list reads them: a byte-order mark
// at the start names the encoding, and without one the bytes are in the
// system ANSI code page (936). Settings files and fetched pages both come
// this way.
namespace platform {

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct MarkedText {
    QString Text;
    TextEncoding Encoding = TextEncoding::Ansi;
};

// The text after the mark; bytes no encoding can read become U+FFFD, and an
// odd byte at the end of UTF-16 is dropped.
MarkedText decodeMarkedText(const QByteArray& bytes);

// The bytes decodeMarkedText reads back as text: the mark of the encoding
// (none for ANSI), then the text; in ANSI every character code page 936
// cannot hold becomes '?'.
QByteArray encodeMarkedText(const QString& text, TextEncoding encoding);

// Lines as they end at CR LF, a lone CR or a lone LF. A break at the very
// end opens no further empty line.
QStringList splitLines(const QString& text);

} // namespace platform
