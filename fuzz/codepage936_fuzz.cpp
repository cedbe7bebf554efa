// The code page 936 codec against tables of iconv's GBK taken one character
// at a time: decoding reads each character the table has, and a byte that
// starts none (or starts one that breaks off) is one U+FFFD, with decoding
// going on at the next byte; encoding writes each character the table has
// and '?' for any other, a surrogate pair being one character. Text in the
// code page survives both ways. glibc's GBK is code page 936 here,
// one-byte euro (80) included; GB18030's four-byte sequences read as
// GB18030 reads them.
//
// The other Chinese code pages are held to what holds for every decoder:
// no more units than bytes, surrogates only in pairs, and the same text
// whether decoded in one piece or in stretches. An input starting with
// C3 3C is decoded after a megabyte of spaces, so those stretches meet
// inside it: byte 2 picks the code page (low two bits) and how far before
// the input the first stretch ends (upper bits).
#include <QByteArray>
#include <QString>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "platform/CodePage.h"

namespace {

using platform::Charset;

constexpr qsizetype kStretchBytes = qsizetype(1) << 20;
constexpr char16_t kReplacement = 0xFFFD;

using fuzz::require;

// One character of iconv's GBK: its unit, or 0 where the bytes are none.
struct Tables {
    std::array<char16_t, 0x100> single{};
    std::array<char16_t, 0x10000> pair{};
    // The bytes of each BMP character, lead byte high; 0 where GBK has none.
    std::array<quint16, 0x10000> encoded{};
    std::array<bool, 0x10000> encodable{};
};

char16_t decodeOne(iconv_t cd, const unsigned char* bytes, size_t size)
{
    char16_t out[4] = {};
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inLeft = size;
    char* to = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) || inLeft != 0
        || outLeft != sizeof out - sizeof(char16_t)) {
        return 0;
    }
    return out[0];
}

std::unique_ptr<Tables> buildTables()
{
    auto tables = std::make_unique<Tables>();
    const iconv_t decoder = iconv_open("UTF-16LE", "GBK");
    const iconv_t encoder = iconv_open("GBK", "UTF-16LE");
    require(decoder != reinterpret_cast<iconv_t>(-1) && encoder != reinterpret_cast<iconv_t>(-1), "iconv has GBK");
    for (int byte = 0; byte < 0x100; ++byte) {
        const unsigned char b = static_cast<unsigned char>(byte);
        tables->single[byte] = byte < 0x80 ? char16_t(byte) : decodeOne(decoder, &b, 1);
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0; trail < 0x100; ++trail) {
            const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            tables->pair[lead << 8 | trail] = decodeOne(decoder, bytes, 2);
        }
    }
    for (int unit = 0; unit < 0x10000; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            continue;
        }
        const char16_t c = char16_t(unit);
        unsigned char out[4] = {};
        char* in = const_cast<char*>(reinterpret_cast<const char*>(&c));
        size_t inLeft = sizeof c;
        char* to = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        iconv(encoder, nullptr, nullptr, nullptr, nullptr);
        if (iconv(encoder, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
            continue;
        }
        const size_t written = sizeof out - outLeft;
        require(written == 1 || written == 2, "GBK writes a character in one or two bytes");
        tables->encodable[unit] = true;
        tables->encoded[unit] = written == 1 ? out[0] : quint16(out[0] << 8 | out[1]);
    }
    iconv_close(decoder);
    iconv_close(encoder);
    return tables;
}

const Tables& tables()
{
    static const std::unique_ptr<Tables> built = buildTables();
    return *built;
}

// GB18030's reading of a four-byte sequence (lead, digit, lead, digit),
// which books taken for GBK carry now and then; empty where it has none.
QString fourByteCharacter(const unsigned char* bytes)
{
    const auto isLead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    const auto isDigit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    if (!isLead(bytes[0]) || !isDigit(bytes[1]) || !isLead(bytes[2]) || !isDigit(bytes[3])) {
        return {};
    }
    static const iconv_t gb18030 = iconv_open("UTF-16LE", "GB18030");
    require(gb18030 != reinterpret_cast<iconv_t>(-1), "iconv has GB18030");
    char16_t out[2] = {};
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inLeft = 4;
    char* to = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(gb18030, nullptr, nullptr, nullptr, nullptr);
    if (iconv(gb18030, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
        return {};
    }
    return QString(reinterpret_cast<const QChar*>(out), qsizetype((sizeof out - outLeft) / sizeof(char16_t)));
}

// Decoding by the table, one character at a time.
// `beyondGbk` tells whether a four-byte sequence was read, a character no
// GBK encoding gives back.
QString referenceDecode(const QByteArray& bytes, qsizetype* replaced, bool* beyondGbk)
{
    const Tables& t = tables();
    QString text;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        // Zero is a character like any other; only the tables' 0 means none.
        if (p[i] == 0 || t.single[p[i]] != 0) {
            text += QChar(p[i] == 0 ? char16_t(0) : t.single[p[i]]);
            ++i;
        } else if (i + 1 < n && t.pair[p[i] << 8 | p[i + 1]] != 0) {
            text += QChar(t.pair[p[i] << 8 | p[i + 1]]);
            i += 2;
        } else if (const QString four = i + 3 < n ? fourByteCharacter(p + i) : QString(); !four.isEmpty()) {
            text += four;
            i += 4;
            *beyondGbk = true;
        } else {
            text += QChar(kReplacement);
            ++*replaced;
            ++i;
        }
    }
    return text;
}

// Encoding by the table, one character at a time.
QByteArray referenceEncode(const QString& text)
{
    const Tables& t = tables();
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += '?';
            ++i;
        } else if (!t.encodable[unit]) {
            bytes += '?';
        } else if (t.encoded[unit] > 0xFF) {
            bytes += char(t.encoded[unit] >> 8);
            bytes += char(t.encoded[unit] & 0xFF);
        } else {
            bytes += char(t.encoded[unit]);
        }
    }
    return bytes;
}

bool surrogatesPaired(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return false;
        }
    }
    return true;
}

void checkDecoding(const QByteArray& bytes)
{
    qsizetype replaced = 0;
    bool beyondGbk = false;
    const QString text = platform::decodeAnsi(bytes);
    require(text == referenceDecode(bytes, &replaced, &beyondGbk),
            "decodeAnsi reads as GBK's table, bad bytes one by one");
    require(platform::countUndecodable(Charset::Cp936, bytes.constData(), bytes.size()) == replaced,
            "countUndecodable counts the U+FFFD put in");
    if (replaced == 0 && !beyondGbk) {
        require(platform::encodeAnsi(text) == bytes, "valid code page 936 bytes survive decoding and encoding");
    }
    for (const Charset charset : {Charset::Gb18030, Charset::Big5}) {
        const QString other = platform::decode(charset, bytes.constData(), bytes.size());
        require(other.size() <= bytes.size(), "no more units than bytes");
        require(surrogatesPaired(other), "decoding gives surrogates only in pairs");
    }
}

// The input read as UTF-16 units, as a text to encode.
QString unitsOf(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        text += QChar(char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

void checkEncoding(const QByteArray& bytes)
{
    const Tables& t = tables();
    const QString text = unitsOf(bytes);
    const QByteArray encoded = platform::encodeAnsi(text);
    require(encoded == referenceEncode(text), "encodeAnsi writes as GBK's table, '?' for the rest");
    QString inCodePage;
    for (const QChar c : text) {
        if (!c.isSurrogate() && t.encodable[c.unicode()]) {
            inCodePage += c;
        }
    }
    require(platform::decodeAnsi(platform::encodeAnsi(inCodePage)) == inCodePage,
            "text in the code page survives encoding and decoding");
    require(platform::fitsAnsi(text) == (inCodePage == text), "fitsAnsi says whether every character is in the code page");
}

void checkStretches(const QByteArray& input)
{
    const auto selector = static_cast<unsigned char>(input[2]);
    const Charset charset = std::array{Charset::Cp936, Charset::Gb18030, Charset::Big5, Charset::Big5}[selector & 3];
    const QByteArray bytes = QByteArray(kStretchBytes - (selector >> 2), ' ') + input.mid(3);
    const QString whole = platform::decode(charset, bytes.constData(), bytes.size());
    qsizetype reports = 0;
    const char* reached = bytes.constData();
    const QString inStretches = platform::decode(charset, bytes.constData(), bytes.size(), [&](const char* readUpTo) {
        require(readUpTo >= reached && readUpTo <= bytes.constData() + bytes.size(), "progress only goes forward");
        reached = readUpTo;
        ++reports;
    });
    require(reports > 0 && reached == bytes.constData() + bytes.size(), "progress reaches the end");
    require(inStretches == whole, "decoding in stretches gives what one piece gives");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.size() >= 3 && input.startsWith("\xC3\x3C")) {
        checkStretches(input);
        return 0;
    }
    checkDecoding(input);
    checkEncoding(input);
    return 0;
}
