#include "platform/CodePage.h"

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
    return size > 0 ? QString::fromUtf8(data, size) : QString();
}

} // namespace platform
