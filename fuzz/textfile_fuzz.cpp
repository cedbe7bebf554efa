// Any bytes loaded as a book must give a known encoding, and every encoding
// must read them as its comment in arx/Arxtextfile.h says: the text after
// the mark, zero units inside it shown as U+FFFD, zero units at the end
// dropped. TakeUCS2 must give what ToUCS2 gives.
//
// An input starting with A5 5A is read after a megabyte of spaces, so the
// stretches that TakeUCS2 decodes in meet inside the input's bytes: byte 2
// picks the encoding (low three bits) and how far before the input the first
// stretch ends (upper bits).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "fuzz/FuzzSupport.h"
#include "arx/Arxtextfile.h"
#include "platform/CodePage.h"

namespace {

using arx::TCharEncode;

constexpr TCharEncode kEncodings[] = {arx::ceANSI, arx::ceUTF8, arx::ceUTF8NoBOM, arx::ceUCS2,
                                      arx::ceUCS2BE, arx::ceGB18030, arx::ceBig5};
constexpr qsizetype kStretchBytes = qsizetype(1) << 20;
const QChar kReplacement(QChar::ReplacementCharacter);

using fuzz::require;

const QString& scratchFile()
{
    static const QString path = fuzz::scratchFolder() + QStringLiteral("/book.txt");
    return path;
}

void writeScratch(const QByteArray& bytes)
{
    fuzz::writeFile(scratchFile(), bytes);
}

bool isUtf16(TCharEncode encode)
{
    return encode == arx::ceUCS2 || encode == arx::ceUCS2BE;
}

qsizetype markSize(TCharEncode encode)
{
    return encode == arx::ceUTF8 ? 3 : isUtf16(encode) ? 2 : 0;
}

// The bytes of the text an encoding reads: after its mark, without the zero
// units that reach the end. An odd last byte of UTF-16 gets a zero partner.
QByteArray textBytes(const QByteArray& file, TCharEncode encode)
{
    QByteArray text = file.mid(std::min(markSize(encode), file.size()));
    if (isUtf16(encode)) {
        if (text.size() % 2) {
            text.append('\0');
        }
        while (text.size() >= 2 && text.at(text.size() - 1) == 0 && text.at(text.size() - 2) == 0) {
            text.chop(2);
        }
    } else {
        while (!text.isEmpty() && text.back() == 0) {
            text.chop(1);
        }
    }
    return text;
}

QString markZeros(QString text)
{
    return text.replace(QChar(u'\0'), kReplacement);
}

struct Utf8Reading {
    QString text;
    int badParts = 0;  // ill-formed parts
    int cutAtEnd = 0;  // a well-formed start that the end cuts short
    bool multiByte = false;
};

// UTF-8 as Unicode's table of well-formed byte sequences has it, each
// maximal ill-formed part one U+FFFD.
Utf8Reading readUtf8(const QByteArray& bytes)
{
    Utf8Reading reading;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            reading.text += QChar(lead);
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        int taken = 1;
        char32_t cp = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        while (taken < length && i + taken < n) {
            const unsigned char c = p[i + taken];
            if (c < (taken == 1 ? low : 0x80) || c > (taken == 1 ? high : 0xBF)) {
                break;
            }
            cp = cp << 6 | (c & 0x3F);
            ++taken;
        }
        if (length > 0 && taken == length) {
            // Not QString::fromUcs4: it takes U+FEFF for a mark and drops it.
            if (QChar::requiresSurrogates(cp)) {
                reading.text += QChar(QChar::highSurrogate(cp));
                reading.text += QChar(QChar::lowSurrogate(cp));
            } else {
                reading.text += QChar(char16_t(cp));
            }
            reading.multiByte = true;
        } else {
            reading.text += kReplacement;
            if (length > 0 && i + taken == n) {
                ++reading.cutAtEnd;
            } else {
                ++reading.badParts;
            }
        }
        i += taken;
    }
    return reading;
}

QString readUtf16(const QByteArray& bytes, bool bigEndian)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        text += QChar(bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0));
    }
    return text;
}

// What the encoding must read, from the comments of the class and of the
// code page decoders.
QString expectedText(const QByteArray& file, TCharEncode encode)
{
    const QByteArray text = textBytes(file, encode);
    switch (encode) {
    case arx::ceUCS2:
    case arx::ceUCS2BE:
        return markZeros(readUtf16(text, encode == arx::ceUCS2BE));
    case arx::ceUTF8:
    case arx::ceUTF8NoBOM:
        return markZeros(readUtf8(text).text);
    case arx::ceGB18030:
        return markZeros(platform::decode(platform::Charset::Gb18030, text.constData(), text.size()));
    case arx::ceBig5:
        return markZeros(platform::decode(platform::Charset::Big5, text.constData(), text.size()));
    default:
        return markZeros(platform::decodeAnsi(text));
    }
}

void checkGuess(const QByteArray& file, TCharEncode guess)
{
    require(std::find(std::begin(kEncodings), std::end(kEncodings), guess) != std::end(kEncodings),
            "GetCharEncode gives a known encoding");
    if (file.startsWith("\xFF\xFE")) {
        require(guess == arx::ceUCS2, "FF FE is UTF-16 LE");
        return;
    }
    if (file.startsWith("\xFE\xFF")) {
        require(guess == arx::ceUCS2BE, "FE FF is UTF-16 BE");
        return;
    }
    if (file.startsWith("\xEF\xBB\xBF")) {
        require(guess == arx::ceUTF8, "EF BB BF is UTF-8");
        return;
    }
    const bool ascii = std::all_of(file.begin(), file.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        require(guess == arx::ceANSI, "ASCII reads as ANSI");
        return;
    }
    const QByteArray text = textBytes(file, arx::ceUTF8NoBOM);
    if (text.contains('\0')) {
        return; // what zeros break is left out, a rule not restated here
    }
    const Utf8Reading utf8 = readUtf8(text);
    if (utf8.badParts == 0 && utf8.cutAtEnd == 0) {
        require(guess == arx::ceUTF8NoBOM, "well-formed UTF-8 with a multi-byte character is UTF-8");
    }
    if (guess == arx::ceUTF8NoBOM) {
        require(utf8.badParts == 0 && utf8.multiByte, "only well-formed UTF-8 reads as UTF-8");
    }
}

// Where a reading went wrong, for whoever looks at the crash.
void reportDifference(TCharEncode encode, const QString& viewed, const QString& expected)
{
    std::fprintf(stderr, "encoding %d: %lld units read, %lld expected\n", int(encode),
                 static_cast<long long>(viewed.size()), static_cast<long long>(expected.size()));
    const auto [read, wanted] = std::mismatch(viewed.begin(), viewed.end(), expected.begin(), expected.end());
    if (read != viewed.end() && wanted != expected.end()) {
        std::fprintf(stderr, "first difference at %lld: %04x read, %04x expected\n",
                     static_cast<long long>(read - viewed.begin()), unsigned(read->unicode()),
                     unsigned(wanted->unicode()));
    }
}

void checkEncoding(const QByteArray& file, TCharEncode encode, const QString& viewed)
{
    const QString expected = expectedText(file, encode);
    if (viewed != expected) {
        reportDifference(encode, viewed, expected);
    }
    require(viewed == expected, "ToUCS2 reads the text as documented");
    if (!isUtf16(encode)) {
        require(viewed.size() <= textBytes(file, encode).size(), "no more units than bytes");
    }
    if (encode == arx::ceUTF8 || encode == arx::ceUTF8NoBOM) {
        const QByteArray text = textBytes(file, encode);
        const Utf8Reading reading = readUtf8(text);
        const bool wellFormed = reading.badParts == 0 && reading.cutAtEnd == 0 && !text.contains('\0');
        // Qt drops a leading U+FEFF as a mark; the reader keeps it.
        if (wellFormed && !text.startsWith("\xEF\xBB\xBF")) {
            require(viewed == QString::fromUtf8(text), "well-formed UTF-8 reads as Qt reads it");
        }
    }
}

void checkAll(const QByteArray& file)
{
    writeScratch(file);
    TArxTextFile book(nullptr);
    book.Load(scratchFile());
    checkGuess(file, book.GetCharEncode());
    for (const TCharEncode encode : kEncodings) {
        const QString viewed = book.ToUCS2(encode);
        checkEncoding(file, encode, viewed);
        const QByteArray ansi = book.ToANSI(encode);
        if (encode == arx::ceANSI) {
            require(ansi == textBytes(file, encode), "ANSI gives the text's bytes as they are");
        } else {
            require(ansi == platform::encodeAnsi(viewed), "ToANSI encodes ToUCS2");
        }
        TArxTextFile taken(nullptr);
        taken.Load(scratchFile());
        require(taken.TakeUCS2(encode) == viewed, "TakeUCS2 gives what ToUCS2 gives");
        require(taken.ToUCS2(encode).isEmpty() && taken.ToANSI(arx::ceANSI).isEmpty(),
                "TakeUCS2 leaves the component empty");
    }
    // The encoding menu hands over any integer; an unknown one reads as ANSI.
    for (const int unknown : {-1, 7, 1000}) {
        require(book.ToUCS2(TCharEncode(unknown)) == book.ToUCS2(arx::ceANSI), "unknown encodings read as ANSI");
        require(book.ToANSI(TCharEncode(unknown)) == book.ToANSI(arx::ceANSI), "unknown encodings give ANSI bytes");
    }
}

// Stretches of decoding meet inside the input: what TakeUCS2 gives, decoded
// stretch by stretch, must be what one piece gives.
void checkStretches(const QByteArray& input)
{
    const auto selector = static_cast<unsigned char>(input[2]);
    const TCharEncode encode = kEncodings[(selector & 7) % std::size(kEncodings)];
    const qsizetype before = selector >> 3;
    const QByteArray file = QByteArray(kStretchBytes + markSize(encode) - before, ' ') + input.mid(3);
    writeScratch(file);
    TArxTextFile book(nullptr);
    book.Load(scratchFile());
    const TCharEncode guess = book.GetCharEncode();
    require(std::find(std::begin(kEncodings), std::end(kEncodings), guess) != std::end(kEncodings),
            "GetCharEncode gives a known encoding");
    // ToUCS2 decodes in one piece, as the short inputs check; only the
    // stretches are new here.
    const QString viewed = book.ToUCS2(encode);
    require(book.TakeUCS2(encode) == viewed, "TakeUCS2 gives what ToUCS2 gives across stretches");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.size() >= 3 && input.startsWith("\xA5\x5A")) {
        checkStretches(input);
    } else {
        checkAll(input);
    }
    return 0;
}
