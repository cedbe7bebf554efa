/*
 * Converts between file bytes and text, letting a leading byte-order mark choose the encoding and
 * falling back to the ANSI code-page helpers when there is none. decodeMarkedText strips the mark
 * and reports which encoding it found. encodeMarkedText writes that same mark back before the
 * text, so a decode followed by an encode keeps the file's encoding. splitLines works on the
 * decoded text and does not depend on the encoding.
 */
#include "platform/MarkedText.h"

#include <QtEndian>

#include "platform/CodePage.h"

namespace platform {
namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEBom("\xFF\xFE", 2);
const QByteArray kUtf16BEBom("\xFE\xFF", 2);

QString DecodeUtf16(const char* data, qsizetype size, bool bigEndian)
{
    // Whole 16-bit units only: 5 bytes after the mark give 2 characters, and the fifth byte is
    // ignored.
    const qsizetype count = size / 2;
    QString text(count, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < count; ++i) {
        const char* unit = data + 2 * i;
        out[i] = bigEndian ? qFromBigEndian<quint16>(unit) : qFromLittleEndian<quint16>(unit);
    }
    return text;
}

QByteArray EncodeUtf16(const QString& text, bool bigEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // QString already holds UTF-16 code units, so a surrogate pair is written as its two
        // units, each in the chosen byte order.
        const quint16 unit = text[i].unicode();
        if (bigEndian) {
            qToBigEndian(unit, bytes.data() + 2 * i);
        } else {
            qToLittleEndian(unit, bytes.data() + 2 * i);
        }
    }
    return bytes;
}

} // namespace

MarkedText decodeMarkedText(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (bytes.startsWith(kUtf8Bom)) {
        return {decodeUtf8(data + 3, size - 3), TextEncoding::Utf8};
    }
    if (bytes.startsWith(kUtf16LEBom)) {
        return {DecodeUtf16(data + 2, size - 2, false), TextEncoding::Utf16LE};
    }
    if (bytes.startsWith(kUtf16BEBom)) {
        return {DecodeUtf16(data + 2, size - 2, true), TextEncoding::Utf16BE};
    }
    return {decodeAnsi(bytes), TextEncoding::Ansi};
}

QByteArray encodeMarkedText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return kUtf8Bom + text.toUtf8();
    case TextEncoding::Utf16LE:
        return kUtf16LEBom + EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return kUtf16BEBom + EncodeUtf16(text, true);
    case TextEncoding::Ansi:
        break;
    }
    return encodeAnsi(text);
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        lines.append(text.sliced(start, i - start));
        // CR directly followed by LF is one break. For "a\r\nb" the index skips the LF, giving "a"
        // and "b" rather than "a", "", "b".
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    // Only text left after the last break becomes a line, so "a\n" gives just "a" and empty text
    // gives an empty list.
    if (start < size) {
        lines.append(text.sliced(start));
    }
    return lines;
}

} // namespace platform
