/*
 * Converts bytes and UTF-16 text to upper-case hex and percent encodings, and pairs of hex digits
 * back to a byte, all through one digit table.
 */
#include "arx/Arxbase.h"

namespace arx {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Any other character aborts the conversion with the integer 0, which HexCharToChar passes on
    // to its caller.
    throw 0;
}

} // namespace

QString CharToHex(char C)
{
    const auto byte = static_cast<unsigned char>(C);
    const char digits[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    return QString::fromLatin1(digits, 2);
}

QByteArray StrToHex(const QByteArray& S, char Separator)
{
    QByteArray out;
    // Two digits per byte, or three with a separator (one more than needed, since the last byte
    // has none).
    out.reserve(S.size() * (Separator ? 3 : 2));
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (i > 0 && Separator != 0) {
            out += Separator;
        }
        const auto byte = static_cast<unsigned char>(S[i]);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
    return out;
}

QString StrToHex(const QString& S, char16_t Separator)
{
    QByteArray units;
    units.reserve(S.size() * 2);
    for (const QChar c : S) {
        // Low byte first, so 'A' (U+0041) becomes the bytes 41 00 and the hex "4100".
        units += static_cast<char>(c.unicode() & 0xFF);
        units += static_cast<char>(c.unicode() >> 8);
    }
    const QString hex = QString::fromLatin1(StrToHex(units, 0));
    if (Separator == 0) {
        return hex;
    }
    QString out;
    out.reserve(hex.size() * 3 / 2);
    // The separator goes between byte pairs, not between UTF-16 units: "AB" with '-' gives
    // "41-00-42-00".
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        if (i > 0) {
            out += QChar(Separator);
        }
        out += QStringView(hex).sliced(i, 2);
    }
    return out;
}

char HexCharToChar(char High, char Low)
{
    return static_cast<char>((HexValue(High) << 4) | HexValue(Low));
}

QByteArray UrlEncode(const QByteArray& S)
{
    if (S.isEmpty()) {
        return {};
    }
    // The separator between bytes plus one leading '%' gives "%41%42" for "AB"; empty input gives
    // empty output rather than a lone '%'.
    return '%' + StrToHex(S, '%');
}

} // namespace arx
