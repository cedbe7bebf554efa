#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace platform {
namespace {

constexpr const char* kAnsiCodePage = "CP936";
constexpr const char* kUtf16 = (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) ? "UTF-16LE" : "UTF-16BE";
constexpr char16_t kReplacement = 0xFFFD;

class Iconv {
public:
    Iconv(const char* to, const char* from)
        : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("iconv cannot convert between code page 936 and UTF-16");
        }
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // One step of iconv; returns the errno of a stop, or 0 when all input was used.
    int convert(char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
            return errno;
        }
        return 0;
    }

private:
    iconv_t cd_;
};

} // namespace

QString decodeAnsi(const char* data, qsizetype size)
{
    if (size <= 0) {
        return {};
    }
    // A code page 936 character never needs more UTF-16 units than it has
    // bytes, and a replaced byte is one unit, so the result fits in `size`
    // units. Decoding straight into the string's storage keeps a 40 MB book
    // at one pass and no temporary copy.
    QString result(size, Qt::Uninitialized);
    Iconv cd(kUtf16, kAnsiCodePage);
    char* in = const_cast<char*>(data);
    size_t inLeft = static_cast<size_t>(size);
    char* outStart = reinterpret_cast<char*>(result.data());
    char* out = outStart;
    size_t outLeft = static_cast<size_t>(size) * sizeof(char16_t);
    while (inLeft > 0) {
        const int err = cd.convert(in, inLeft, out, outLeft);
        if (err == 0) {
            break;
        }
        if (err != EILSEQ && err != EINVAL) {
            throw std::runtime_error("code page 936 decoding failed");
        }
        // Skip the one offending byte; the next byte may start a valid character.
        std::memcpy(out, &kReplacement, sizeof kReplacement);
        out += sizeof kReplacement;
        outLeft -= sizeof kReplacement;
        ++in;
        --inLeft;
    }
    result.truncate(static_cast<qsizetype>((out - outStart) / sizeof(char16_t)));
    return result;
}

QByteArray encodeAnsi(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    // At most two bytes per UTF-16 unit (a surrogate pair becomes one '?').
    QByteArray result(text.size() * 2, Qt::Uninitialized);
    Iconv cd(kAnsiCodePage, kUtf16);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    char* out = result.data();
    size_t outLeft = static_cast<size_t>(result.size());
    while (inLeft > 0) {
        const int err = cd.convert(in, inLeft, out, outLeft);
        if (err == 0) {
            break;
        }
        if (err != EILSEQ && err != EINVAL) {
            throw std::runtime_error("code page 936 encoding failed");
        }
        char16_t unit;
        std::memcpy(&unit, in, sizeof unit);
        size_t skip = sizeof(char16_t);
        if (QChar::isHighSurrogate(unit) && inLeft >= 2 * sizeof(char16_t)) {
            char16_t next;
            std::memcpy(&next, in + sizeof unit, sizeof next);
            if (QChar::isLowSurrogate(next)) {
                skip += sizeof(char16_t);
            }
        }
        *out++ = '?';
        --outLeft;
        in += skip;
        inLeft -= skip;
    }
    result.truncate(out - result.data());
    return result;
}

bool fitsAnsi(const QString& text)
{
    return decodeAnsi(encodeAnsi(text)) == text;
}

QString decodeUtf8(const char* data, qsizetype size)
{
    if (size <= 0) {
        return {};
    }
    // A byte never gives more than one UTF-16 unit, so the result fits in
    // `size` units. QString::fromUtf8 would drop a leading U+FEFF, and a
    // stateful decoder would swallow a sequence cut short at the end.
    QString result(size, Qt::Uninitialized);
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    const QChar* end = decoder.appendToBuffer(result.data(), QByteArrayView(data, size));
    result.truncate(end - result.constData());
    return result;
}

namespace {

// True when the 8 bytes at p are all ASCII and none of them is zero: a byte
// of 80 or more sets its own top bit, a zero byte borrows in the subtraction.
bool isPlainAscii8(const unsigned char* p)
{
    constexpr quint64 kLowBits = 0x0101010101010101ULL;
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    return ((v | (v - kLowBits)) & kHighBits) == 0;
}

constexpr int kCutShort = -1;

// Length of the multi-byte sequence at p (2 to 4), 0 when UTF-8 does not allow
// it (overlong forms, surrogates, beyond U+10FFFF), kCutShort when the end of
// the text comes first.
int multiByteLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = *p;
    int length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (end - p <= i || p[i] == 0) {
            return kCutShort;
        }
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (p[i] < low || p[i] > high) {
            return 0;
        }
    }
    return length;
}

} // namespace

Utf8Check checkUtf8(const char* begin, const char* end)
{
    auto p = reinterpret_cast<const unsigned char*>(begin);
    const auto stop = reinterpret_cast<const unsigned char*>(end);
    bool multiByte = false;
    while (p < stop) {
        if (*p < 0x80) {
            if (*p == 0) {
                break;
            }
            ++p;
            while (stop - p >= 8 && isPlainAscii8(p)) {
                p += 8;
            }
            continue;
        }
        const int length = multiByteLength(p, stop);
        if (length == 0) {
            return Utf8Check::IllFormed;
        }
        if (length == kCutShort) {
            return multiByte ? Utf8Check::WellFormed : Utf8Check::IllFormed;
        }
        multiByte = true;
        p += length;
    }
    return multiByte ? Utf8Check::WellFormed : Utf8Check::Ascii;
}

} // namespace platform
