#include "platform/CodePage.h"

#include "platform/MemoryAdvice.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <iconv.h>
#include <memory>
#include <stdexcept>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr const char* kAnsiCodePage = "CP936";
constexpr const char* kUtf16 = (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) ? "UTF-16LE" : "UTF-16BE";
constexpr char16_t kReplacement = 0xFFFD;
// Input bytes between two progress reports.
constexpr qsizetype kProgressStretch = qsizetype(1) << 20;

class Iconv {
public:
    Iconv(const char* to, const char* from)
        : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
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

// Each two-byte sequence's character in a fallback table, zero where it
// has none. Looked up only where the main table refuses a pair; a book read
// in the wrong code page has millions of those, too many for an iconv call
// each.
using PairTable = std::array<char16_t, 0x10000>;

std::unique_ptr<PairTable> buildPairTable(const char* charset)
{
    auto table = std::make_unique<PairTable>();
    Iconv cd(kUtf16, charset);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            char pair[2] = {char(lead), char(trail)};
            char16_t units[2] = {};
            char* in = pair;
            size_t inLeft = sizeof pair;
            char* out = reinterpret_cast<char*>(units);
            size_t outLeft = sizeof units;
            if (cd.convert(in, inLeft, out, outLeft) == 0 && outLeft == sizeof(char16_t)) {
                (*table)[lead << 8 | trail] = units[0];
            }
        }
    }
    return table;
}

// Big5 as HKSCS extends it is the superset that real books use: the Hong
// Kong characters and the ETEN additions (circled numbers, kana) that older
// Taiwan text holds. glibc's HKSCS table leaves out a few codes that code
// page 950 has and Taiwan's Windows writes (／ ＼ ￣ € and the doubled 十
// 卅); glibc's plain BIG5, which is code page 950's table, reads those.
constexpr const char* kBig5 = "BIG5-HKSCS";
constexpr const char* kBig5Fallback = "BIG5";

const PairTable* fallbackOf(Charset charset)
{
    if (charset != Charset::Big5) {
        return nullptr;
    }
    static const std::unique_ptr<PairTable> big5 = buildPairTable(kBig5Fallback);
    return big5.get();
}

const char* iconvName(Charset charset)
{
    switch (charset) {
    case Charset::Gb18030:
        return "GB18030";
    case Charset::Big5:
        return kBig5;
    case Charset::Cp936:
        break;
    }
    return kAnsiCodePage;
}

// GBK books carry GB18030's four-byte sequences now and then (rare names,
// symbols, a chapter pasted from elsewhere): code page 936 has no reading
// for them, GB18030 has exactly one, and no GBK text holds a lead byte
// followed by a digit. So they are read wherever they stand, not only where
// the encoding was guessed from.
bool isFourByteSequence(const unsigned char* p, qsizetype left)
{
    const auto isLead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    const auto isDigit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    return left >= 4 && isLead(p[0]) && isDigit(p[1]) && isLead(p[2]) && isDigit(p[3]);
}

// What stands in for a sequence the main table refused: the units to write
// and the bytes they take. No units means U+FFFD for the one offending
// byte; the next byte may start a valid character.
struct Repair {
    char16_t units[2] = {};
    int unitCount = 0;
    int bytes = 1;
};

class SequenceRepairer {
public:
    explicit SequenceRepairer(Charset charset)
        : charset_(charset)
        , fallback_(fallbackOf(charset))
    {
    }

    // How many bytes a sequence the repair might read can span: a stop this
    // close to a stretch's end waits for the next stretch, so that decoding
    // in stretches gives what decoding in one piece gives.
    qsizetype reach() const { return fallback_ ? 2 : charset_ == Charset::Cp936 ? 4 : 0; }

    Repair repair(const char* in, qsizetype left)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(in);
        Repair result;
        if (fallback_ && left >= 2) {
            if (const char16_t unit = (*fallback_)[bytes[0] << 8 | bytes[1]]) {
                result = {{unit, 0}, 1, 2};
            }
        } else if (charset_ == Charset::Cp936 && isFourByteSequence(bytes, left)) {
            readFourBytes(in, result);
        }
        return result;
    }

private:
    void readFourBytes(const char* in, Repair& result)
    {
        if (!gb18030_) {
            gb18030_ = std::make_unique<Iconv>(kUtf16, "GB18030");
        }
        char* from = const_cast<char*>(in);
        size_t fromLeft = 4;
        char* to = reinterpret_cast<char*>(result.units);
        size_t toLeft = sizeof result.units;
        if (gb18030_->convert(from, fromLeft, to, toLeft) == 0) {
            result.unitCount = static_cast<int>((sizeof result.units - toLeft) / sizeof(char16_t));
            result.bytes = 4;
        }
    }

    Charset charset_;
    const PairTable* fallback_;
    std::unique_ptr<Iconv> gb18030_;
};

QString decodeWith(Charset charset, const char* data, qsizetype size, const DecodeProgress& progress,
                   qsizetype* replaced)
{
    if (size <= 0) {
        return {};
    }
    // None of these code pages gives more UTF-16 units than it takes bytes,
    // and a replaced byte is one unit, so the result fits in `size` units.
    // Decoding straight into the string's storage keeps a 40 MB book at one
    // pass and no temporary copy.
    QString result(size, Qt::Uninitialized);
    adviseHugePages(result.data(), size * qsizetype(sizeof(char16_t)));
    Iconv cd(kUtf16, iconvName(charset));
    SequenceRepairer repairer(charset);
    char* in = const_cast<char*>(data);
    char* const end = in + size;
    const qsizetype stretch = progress ? kProgressStretch : size;
    char* outStart = reinterpret_cast<char*>(result.data());
    char* out = outStart;
    size_t outLeft = static_cast<size_t>(size) * sizeof(char16_t);
    char* stretchEnd = in + std::min(stretch, qsizetype(end - in));
    while (in < end) {
        size_t inLeft = static_cast<size_t>(stretchEnd - in);
        const int err = cd.convert(in, inLeft, out, outLeft);
        const bool bad = err == EILSEQ || err == EINVAL;
        const bool cut = stretchEnd < end && (err == EINVAL || (err == EILSEQ && stretchEnd - in < repairer.reach()));
        if (bad && !cut) {
            const Repair repair = repairer.repair(in, stretchEnd - in);
            const int units = repair.unitCount > 0 ? repair.unitCount : 1;
            std::memcpy(out, repair.unitCount > 0 ? repair.units : &kReplacement, units * sizeof(char16_t));
            out += units * sizeof(char16_t);
            outLeft -= units * sizeof(char16_t);
            in += repair.bytes;
            if (replaced && repair.unitCount == 0) {
                ++*replaced;
            }
        } else if (err != 0 && !cut) {
            throw std::runtime_error(std::string(iconvName(charset)) + " decoding failed");
        }
        if (in < stretchEnd && !cut) {
            continue;
        }
        if (progress) {
            progress(in);
        }
        stretchEnd += std::min(stretch, qsizetype(end - stretchEnd));
    }
    result.truncate(static_cast<qsizetype>((out - outStart) / sizeof(char16_t)));
    return result;
}

} // namespace

QString decode(Charset charset, const char* data, qsizetype size, const DecodeProgress& progress)
{
    return decodeWith(charset, data, size, progress, nullptr);
}

qsizetype countUndecodable(Charset charset, const char* data, qsizetype size)
{
    qsizetype replaced = 0;
    decodeWith(charset, data, size, {}, &replaced);
    return replaced;
}

QString decodeAnsi(const char* data, qsizetype size, const DecodeProgress& progress)
{
    return decode(Charset::Cp936, data, size, progress);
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

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Chinese text is almost all three-byte sequences whose lead byte (E1-EC,
// EE-EF) leaves the second byte unrestricted: the loops take those first.
bool isCommonThreeByte(const unsigned char* p, const unsigned char* end)
{
    return *p >= 0xE1 && *p <= 0xEF && *p != 0xED && end - p >= 3 && isContinuation(p[1])
        && isContinuation(p[2]);
}

// Two such sequences in the 8 bytes at p (the last two bytes are not looked
// at): one load and one mask instead of six byte tests.
bool isTwoCommonThreeByte(const unsigned char* p)
{
    const quint64 v = qFromLittleEndian<quint64>(p);
    constexpr quint64 kMask = 0x0000C0C0F0C0C0F0ULL;
    constexpr quint64 kPattern = 0x00008080E08080E0ULL;
    return (v & kMask) == kPattern && p[0] != 0xE0 && p[0] != 0xED && p[3] != 0xE0 && p[3] != 0xED;
}

#if defined(__SSE2__)
constexpr int kCommonRun = 5; // three-byte sequences per 16-byte block

// kCommonRun such sequences in the 16 bytes at p (the last byte is not
// looked at). A continuation byte is never E0, ED or zero, so comparing the
// whole block with those leads only hits lead positions and the last byte.
bool isCommonThreeByteRun(const unsigned char* p)
{
    constexpr auto b = [](int value) { return static_cast<char>(value); };
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i mask = _mm_setr_epi8(b(0xF0), b(0xC0), b(0xC0), b(0xF0), b(0xC0), b(0xC0), b(0xF0), b(0xC0),
        b(0xC0), b(0xF0), b(0xC0), b(0xC0), b(0xF0), b(0xC0), b(0xC0), 0);
    const __m128i pattern = _mm_setr_epi8(b(0xE0), b(0x80), b(0x80), b(0xE0), b(0x80), b(0x80), b(0xE0), b(0x80),
        b(0x80), b(0xE0), b(0x80), b(0x80), b(0xE0), b(0x80), b(0x80), 0);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), pattern)) != 0xFFFF) {
        return false;
    }
    const __m128i restricted = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(b(0xE0))),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8(b(0xED))));
    return (_mm_movemask_epi8(restricted) & 0x7FFF) == 0;
}
#endif

enum class SequenceState { Complete, CutShort, Bad };

struct Sequence {
    SequenceState state;
    int length; // bytes it takes, at least 1
};

// Examines the sequence at p, whose lead byte is 80 or above, by the table of
// well-formed UTF-8: no overlong forms, no surrogates, nothing beyond
// U+10FFFF. An ill-formed sequence takes its longest well-formed start, so
// that each such start becomes one U+FFFD as Unicode recommends. It is cut
// short when the end or a zero byte comes where a continuation byte belongs.
Sequence examineSequence(const unsigned char* p, const unsigned char* end)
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
        return {SequenceState::Bad, 1};
    }
    for (int i = 1; i < length; ++i) {
        if (end - p <= i || p[i] == 0) {
            return {SequenceState::CutShort, i};
        }
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (p[i] < low || p[i] > high) {
            return {SequenceState::Bad, i};
        }
    }
    return {SequenceState::Complete, length};
}

// The code point of a complete multi-byte sequence.
char32_t codePoint(const unsigned char* p, int length)
{
    switch (length) {
    case 2:
        return char32_t(p[0] & 0x1F) << 6 | char32_t(p[1] & 0x3F);
    case 3:
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | char32_t(p[2] & 0x3F);
    default:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
            | char32_t(p[3] & 0x3F);
    }
}

} // namespace

qsizetype decodeUtf8Into(const char* data, qsizetype size, char16_t* out)
{
    auto in = reinterpret_cast<const unsigned char*>(data);
    const auto end = in + size;
    char16_t* const first = out;
    while (in < end) {
        if (*in < 0x80) {
            *out++ = *in++;
            continue;
        }
        if (end - in >= 8 && isTwoCommonThreeByte(in)) {
            out[0] = char16_t(codePoint(in, 3));
            out[1] = char16_t(codePoint(in + 3, 3));
            out += 2;
            in += 6;
            continue;
        }
        if (isCommonThreeByte(in, end)) {
            *out++ = char16_t(codePoint(in, 3));
            in += 3;
            continue;
        }
        const Sequence sequence = examineSequence(in, end);
        if (sequence.state != SequenceState::Complete) {
            *out++ = kReplacement;
        } else if (const char32_t cp = codePoint(in, sequence.length); QChar::requiresSurrogates(cp)) {
            *out++ = QChar::highSurrogate(cp);
            *out++ = QChar::lowSurrogate(cp);
        } else {
            *out++ = char16_t(cp);
        }
        in += sequence.length;
    }
    return out - first;
}

namespace {

// Where a stretch of UTF-8 may end: before a byte that continues no
// sequence, so no character, and no ill-formed part either, is cut in two.
const char* utf8StretchEnd(const char* in, const char* end)
{
    auto p = reinterpret_cast<const unsigned char*>(in + std::min(kProgressStretch, qsizetype(end - in)));
    const auto stop = reinterpret_cast<const unsigned char*>(end);
    while (p < stop && isContinuation(*p)) {
        ++p;
    }
    return reinterpret_cast<const char*>(p);
}

} // namespace

QString decodeUtf8(const char* data, qsizetype size, const DecodeProgress& progress)
{
    if (size <= 0) {
        return {};
    }
    // Decoded in place, in one pass: the result fits in `size` units.
    QString result(size, Qt::Uninitialized);
    adviseHugePages(result.data(), size * qsizetype(sizeof(char16_t)));
    auto* const out = reinterpret_cast<char16_t*>(result.data());
    qsizetype written = 0;
    const char* in = data;
    const char* const end = data + size;
    while (in < end) {
        const char* const stretchEnd = progress ? utf8StretchEnd(in, end) : end;
        written += decodeUtf8Into(in, stretchEnd - in, out + written);
        in = stretchEnd;
        if (progress) {
            progress(in);
        }
    }
    result.truncate(written);
    return result;
}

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
#if defined(__SSE2__)
        if (stop - p >= 16 && isCommonThreeByteRun(p)) {
            multiByte = true;
            do {
                p += 3 * kCommonRun;
            } while (stop - p >= 16 && isCommonThreeByteRun(p));
            continue;
        }
#endif
        if (stop - p >= 8 && isTwoCommonThreeByte(p)) {
            multiByte = true;
            p += 6;
            continue;
        }
        if (isCommonThreeByte(p, stop)) {
            multiByte = true;
            p += 3;
            continue;
        }
        const Sequence sequence = examineSequence(p, stop);
        if (sequence.state == SequenceState::Bad) {
            return Utf8Check::IllFormed;
        }
        if (sequence.state == SequenceState::CutShort) {
            return multiByte ? Utf8Check::WellFormed : Utf8Check::IllFormed;
        }
        multiByte = true;
        p += sequence.length;
    }
    return multiByte ? Utf8Check::WellFormed : Utf8Check::Ascii;
}

} // namespace platform
