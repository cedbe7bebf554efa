#pragma once

#include <QByteArray>
#include <QString>

// The system ANSI code page. Books and settings files are written on
// simplified-Chinese systems, so it is code page 936 (GBK) whatever the
// locale of this machine says.
namespace platform {

// Decodes code page 936 bytes. An invalid or truncated sequence becomes
// U+FFFD and decoding goes on with the next byte.
QString decodeAnsi(const char* data, qsizetype size);
inline QString decodeAnsi(const QByteArray& bytes)
{
    return decodeAnsi(bytes.constData(), bytes.size());
}

// Encodes into code page 936; every character it cannot hold becomes '?'.
QByteArray encodeAnsi(const QString& text);

// True when every character of text survives encodeAnsi unchanged.
bool fitsAnsi(const QString& text);

// UTF-8 decoding that never fails: ill-formed sequences become U+FFFD.
QString decodeUtf8(const char* data, qsizetype size);

} // namespace platform
