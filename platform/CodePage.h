#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The system ANSI code page. Books and settings files are written on
// simplified-Chinese systems, so it is code page 936 (GBK) whatever the
// locale of this machine says. Books from elsewhere come in the other
// Chinese code pages, which only decode.
namespace platform {

// Told, after each stretch of a long decoding, how far the input has been
// read: nothing before readUpTo is looked at again. A caller that owns the
// input can give those bytes back while the text grows.
using DecodeProgress = std::function<void(const char* readUpTo)>;

// Decodes code page 936 bytes, and GB18030's four-byte sequences wherever
// they stand. An invalid or truncated sequence becomes U+FFFD and decoding
// goes on with the next byte.
QString decodeAnsi(const char* data, qsizetype size, const DecodeProgress& progress = {});
inline QString decodeAnsi(const QByteArray& bytes)
{
    return decodeAnsi(bytes.constData(), bytes.size());
}

// The multi-byte Chinese code pages a book can be written in.
enum class Charset {
    Cp936,   // GBK, the ANSI code page
    Gb18030, // GBK's superset: four-byte sequences reach every Unicode character
    Big5,    // traditional Chinese, as Taiwan and Hong Kong write it
};

// Decodes bytes of the charset as decodeAnsi does code page 936: an invalid
// or truncated sequence becomes U+FFFD and decoding goes on with the next
// byte. Never more UTF-16 units than bytes.
QString decode(Charset charset, const char* data, qsizetype size, const DecodeProgress& progress = {});

// How many U+FFFD decode would put in for bytes the charset cannot read.
qsizetype countUndecodable(Charset charset, const char* data, qsizetype size);

// Encodes into code page 936; every character it cannot hold becomes '?'.
QByteArray encodeAnsi(const QString& text);

// True when every character of text survives encodeAnsi unchanged.
bool fitsAnsi(const QString& text);

// UTF-8 decoding that never fails: each maximal ill-formed part (a bad byte,
// or the well-formed start of a sequence that breaks off or is cut short by
// the end) becomes one U+FFFD, as Unicode recommends. A byte-order mark is a
// character like any other (U+FEFF); callers that expect one skip it.
QString decodeUtf8(const char* data, qsizetype size, const DecodeProgress& progress = {});

// decodeUtf8 into storage the caller provides: `out` has room for `size`
// units (a byte never gives more than one). Returns the units written.
qsizetype decodeUtf8Into(const char* data, qsizetype size, char16_t* out);

// What a text without a byte-order mark holds, as far as UTF-8 can tell.
enum class Utf8Check {
    Ascii,      // no byte above 7F: the same text in every encoding we read
    WellFormed, // UTF-8 throughout, with at least one multi-byte sequence
    IllFormed,  // some byte sequence that UTF-8 does not allow
};

// Checks the text in [begin, end) up to its first zero byte, where a text in
// a book buffer ends. A multi-byte sequence cut short by that end still counts
// as well-formed once an earlier multi-byte sequence was complete: an
// interrupted download stops mid-character, while ASCII followed by a lone
// two-byte GBK character only looks like such a cut.
Utf8Check checkUtf8(const char* begin, const char* end);

} // namespace platform
