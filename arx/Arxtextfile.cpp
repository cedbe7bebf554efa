#include "arx/Arxtextfile.h"

#include "platform/CodePage.h"
#include "platform/MemoryAdvice.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <uchardet.h>
#include <vector>

namespace {

constexpr qint32 kZeroTail = 4;

std::string TooLargeMessage(const QString& FileName, qint64 Size)
{
    return QStringLiteral("文件太大，无法打开：%1\n它有 %2 字节，能打开的文件最多 %3 字节（约 2 GB）。")
        .arg(FileName)
        .arg(Size)
        .arg(TArxTextFile::MaxDataSize)
        .toStdString();
}

qsizetype UnitSize(arx::TCharEncode Encode)
{
    return Encode == arx::ceUCS2 || Encode == arx::ceUCS2BE ? 2 : 1;
}

bool IsZeroWord(const char* p)
{
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    return v == 0;
}

// The units left once the zero units that reach the end are dropped. Whole
// words of zeros go first, so even a file of nothing but zeros is quick.
qsizetype WithoutZeroPadding(const char* Start, qsizetype Units, qsizetype UnitSize)
{
    const qsizetype wordUnits = qsizetype(sizeof(quint64)) / UnitSize;
    while (Units >= wordUnits && IsZeroWord(Start + (Units - wordUnits) * UnitSize)) {
        Units -= wordUnits;
    }
    const auto isZeroUnit = [Start, UnitSize](qsizetype i) {
        const char* unit = Start + i * UnitSize;
        return unit[0] == 0 && (UnitSize == 1 || unit[1] == 0);
    };
    while (Units > 0 && isZeroUnit(Units - 1)) {
        --Units;
    }
    return Units;
}

// True when one of the four 16-bit units in v is 0000 (the classic zero-lane
// test: only a zero lane borrows into its own top bit without having it set).
bool HasZeroUnit(quint64 v)
{
    constexpr quint64 kLowUnits = 0x0001000100010001ULL;
    constexpr quint64 kHighUnits = 0x8000800080008000ULL;
    return ((v - kLowUnits) & ~v & kHighUnits) != 0;
}

// Whether the whole units in [From, To) include a zero unit.
bool ContainsZeroUnit(const char* From, const char* To, qsizetype UnitSize)
{
    if (UnitSize == 1) {
        return std::memchr(From, 0, static_cast<size_t>(To - From)) != nullptr;
    }
    const char* p = From;
    for (; To - p >= 8; p += 8) {
        quint64 v;
        std::memcpy(&v, p, sizeof v);
        if (HasZeroUnit(v)) {
            return true;
        }
    }
    for (; To - p >= 2; p += 2) {
        if (p[0] == 0 && p[1] == 0) {
            return true;
        }
    }
    return false;
}

// Every decoder gives U+0000 for a zero unit and for nothing else, so this
// marks exactly the zero units inside the text.
void MarkZeroUnits(QString& Text)
{
    Text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
}

bool IsContinuation(char Byte)
{
    return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80;
}

// Past the continuation bytes (at most three) of a character whose start a
// zero byte replaced or cut off.
const char* AfterStrayContinuations(const char* Begin, const char* End)
{
    const char* p = Begin;
    while (p < End && p - Begin < 3 && IsContinuation(*p)) {
        ++p;
    }
    return p;
}

// Where the multi-byte sequence that End cuts short begins, or End when the
// bytes before End do not end inside one.
const char* CutSequenceStart(const char* Begin, const char* End)
{
    const char* p = End;
    while (p > Begin && End - p < 3 && IsContinuation(p[-1])) {
        --p;
    }
    if (p == Begin) {
        return End;
    }
    const auto lead = static_cast<unsigned char>(p[-1]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > End - p + 1 ? p - 1 : End;
}

// Whether the bytes (at most three) are the well-formed start of a
// multi-byte sequence. The checker calls such a start at the end of a text
// well-formed once a whole character came before it, so one goes first.
bool IsSequenceStart(const char* Begin, const char* End)
{
    char probe[8] = "\xC2\xA9";
    const qsizetype size = End - Begin;
    std::memcpy(probe + 2, Begin, static_cast<size_t>(size));
    return platform::checkUtf8(probe, probe + 2 + size) == platform::Utf8Check::WellFormed;
}

// The end of the next piece of about 64 KB: just after a byte below 80, so
// no character continues across it.
const char* PieceEnd(const char* Begin, const char* End)
{
    constexpr qsizetype kPiece = qsizetype(64) << 10;
    if (End - Begin <= kPiece) {
        return End;
    }
    const char* p = Begin + kPiece;
    while (p < End && static_cast<unsigned char>(p[-1]) >= 0x80) {
        ++p;
    }
    return p;
}

// The UTF-8 check over a text with zero bytes in it; the checker itself
// stops at the first one. Each zero splits the text, and what it broke (a
// sequence cut short before it, continuation bytes left after it) is left
// out: a stray zero in a UTF-8 book must not make it read as GBK. The text
// goes piece by piece, each searched for zeros just before it is checked,
// so the check reads it from the cache and a GBK book, refused in its first
// piece, is not searched through.
platform::Utf8Check CheckUtf8AcrossZeros(const char* Begin, const char* End)
{
    using platform::Utf8Check;
    bool multiByte = false;
    bool afterZero = false;
    for (const char* p = Begin; p < End;) {
        const char* pieceEnd = PieceEnd(p, End);
        const auto* zero = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(pieceEnd - p)));
        const char* partEnd = zero ? zero : pieceEnd;
        const char* from = afterZero ? AfterStrayContinuations(p, partEnd) : p;
        const char* to = CutSequenceStart(from, partEnd);
        // Only the one sequence at the part's end may be cut: the checker
        // would forgive another one cut just before it, as if the text ended
        // there ("0" C4 B5 C7 CD is GBK, not UTF-8 cut twice).
        if (to != partEnd && (!IsSequenceStart(to, partEnd) || CutSequenceStart(from, to) != to)) {
            return Utf8Check::IllFormed;
        }
        const Utf8Check part = platform::checkUtf8(from, to);
        if (part == Utf8Check::IllFormed) {
            return part;
        }
        multiByte = multiByte || part == Utf8Check::WellFormed;
        afterZero = zero != nullptr;
        p = zero ? zero + 1 : pieceEnd;
    }
    return multiByte ? Utf8Check::WellFormed : Utf8Check::Ascii;
}

// What the guess of a code page reads: the start of the text and a stretch
// from its middle, enough to judge a book by and little enough that a 40 MB
// one costs no more than a small one.
constexpr qsizetype kSampleSlice = qsizetype(64) << 10;
// How far a slice's edge may move to fall between two characters.
constexpr qsizetype kBoundarySearch = qsizetype(4) << 10;
// uchardet sees only this much of each slice: it reads Big5 text at about
// 2 MB/s, a whole slice would cost a Big5 book 30 ms.
constexpr qsizetype kDetectorSlice = qsizetype(4) << 10;

struct Slice {
    const char* begin;
    const char* end;
};

// A byte below 30 is a character of its own in GBK, GB18030 and Big5 alike:
// every byte of a longer sequence is 30 or above. Cutting just after one
// splits no character in any of them.
bool IsBoundary(char Byte)
{
    return static_cast<unsigned char>(Byte) < 0x30;
}

// Just after the last boundary byte at or before Limit, or Limit when there
// is none close by.
const char* CutBefore(const char* Begin, const char* Limit)
{
    for (const char* p = Limit; p > Begin && Limit - p < kBoundarySearch; --p) {
        if (IsBoundary(p[-1])) {
            return p;
        }
    }
    return Limit;
}

// Just after the first boundary byte at or after From, or From when there is
// none close by.
const char* CutAfter(const char* From, const char* End)
{
    for (const char* p = From; p < End && p - From < kBoundarySearch; ++p) {
        if (IsBoundary(*p)) {
            return p + 1;
        }
    }
    return From;
}

// The whole text when it is short, else its start and a stretch from its
// middle, each cut between characters.
std::vector<Slice> TakeSample(const char* Begin, const char* End)
{
    if (End - Begin <= 2 * kSampleSlice) {
        return {{Begin, End}};
    }
    const char* middle = CutAfter(Begin + (End - Begin) / 2, End);
    return {{Begin, CutBefore(Begin, Begin + kSampleSlice)}, {middle, CutBefore(middle, middle + kSampleSlice)}};
}

qsizetype CountUndecodable(platform::Charset Charset, const std::vector<Slice>& Sample)
{
    qsizetype count = 0;
    for (const Slice& slice : Sample) {
        count += platform::countUndecodable(Charset, slice.begin, slice.end - slice.begin);
    }
    return count;
}

qsizetype CountHighBytes(const std::vector<Slice>& Sample)
{
    qsizetype count = 0;
    for (const Slice& slice : Sample) {
        count += std::count_if(slice.begin, slice.end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }
    return count;
}

// Whether the text, read as GB18030 from its first byte, holds a four-byte
// sequence: a lead byte, a digit, a lead byte and a digit. GBK and Big5 never
// follow a lead byte with a digit, so such text is GB18030 or damaged.
bool HoldsFourByteSequence(const std::vector<Slice>& Sample)
{
    const auto isLead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    const auto isDigit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    for (const Slice& slice : Sample) {
        auto p = reinterpret_cast<const unsigned char*>(slice.begin);
        const auto end = reinterpret_cast<const unsigned char*>(slice.end);
        while (p < end) {
            if (!isLead(*p)) {
                ++p;
            } else if (end - p >= 4 && isDigit(p[1]) && isLead(p[2]) && isDigit(p[3])) {
                return true;
            } else {
                p += 2;
            }
        }
    }
    return false;
}

struct DetectorDeleter {
    void operator()(uchardet_t Detector) const { uchardet_delete(Detector); }
};

// uchardet's name for the sample's charset, upper case; empty when it has
// none. Zero bytes are left out: they are damage, not text.
QByteArray DetectorCharset(const std::vector<Slice>& Sample)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter> detector(uchardet_new());
    if (!detector) {
        return {};
    }
    for (const Slice& slice : Sample) {
        const char* end = slice.end - slice.begin > kDetectorSlice ? CutBefore(slice.begin, slice.begin + kDetectorSlice)
                                                                   : slice.end;
        for (const char* p = slice.begin; p < end;) {
            const auto* zero = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
            const char* partEnd = zero ? zero : end;
            if (partEnd > p && uchardet_handle_data(detector.get(), p, static_cast<size_t>(partEnd - p)) != 0) {
                return {};
            }
            p = partEnd + 1;
        }
    }
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name ? QByteArray(name).toUpper() : QByteArray();
}

// The code page of a text that is neither marked nor UTF-8. The bytes decide
// what they can. Only GB18030 holds four-byte sequences. Big5 text fails GBK
// on a seventh or more of its bytes above 7F (most punctuation and the
// commonest characters sit where GBK has nothing), a damaged GBK book on a
// handful; simplified Chinese, on the other hand, is mostly valid Big5 too,
// so Big5 reading cleanly proves nothing by itself, and damage costs both
// readings alike. uchardet is asked only where damage leaves a doubt: it
// does well on long clean text, but it names all sorts of charsets for a few
// hundred bytes (GB18030 for Big5 among them), and one bad byte puts its
// Big5 guess out of the running.
arx::TCharEncode GuessCodePage(const char* Begin, const char* End)
{
    const std::vector<Slice> sample = TakeSample(Begin, End);
    const bool fourByte = HoldsFourByteSequence(sample);
    if (fourByte && CountUndecodable(platform::Charset::Gb18030, sample) == 0) {
        return arx::ceGB18030;
    }
    const qsizetype gbkBad = CountUndecodable(platform::Charset::Cp936, sample);
    // One byte above 7F in twenty: well clear of both Big5 and damage.
    const bool gbkFails = gbkBad >= 2 && gbkBad * 20 >= CountHighBytes(sample);
    qsizetype big5Bad = 0;
    if (gbkFails) {
        big5Bad = CountUndecodable(platform::Charset::Big5, sample);
        // Big5 reads it far better: a Big5 book, damaged or not.
        if (big5Bad * 4 <= gbkBad) {
            return arx::ceBig5;
        }
    } else if (!fourByte) {
        return arx::ceANSI;
    }
    const QByteArray detected = DetectorCharset(sample);
    // uchardet says GB18030; other versions may say GB2312 or GBK.
    if (fourByte && detected.startsWith("GB")) {
        return arx::ceGB18030;
    }
    if (gbkFails && big5Bad < gbkBad && detected.startsWith("BIG5")) {
        return arx::ceBig5;
    }
    return arx::ceANSI;
}

} // namespace

TArxTextFile::TArxTextFile(QObject* Owner)
    : QObject(Owner)
{
}

TArxTextFile::~TArxTextFile()
{
    Clear();
}

void TArxTextFile::Clear()
{
    FBuffer.reset();
    FDataSize = 0;
}

arx::TFileState TArxTextFile::Load(const QString& FileName)
{
    // The old bytes go first, whatever happens next: a failed load must not
    // leave the previous book behind under the new name.
    Clear();
    arx::TRegularFile file(FileName);
    const qint64 size = file.Size();
    if (size > MaxDataSize) {
        throw std::runtime_error(TooLargeMessage(FileName, size));
    }
    const auto bufferSize = static_cast<qint32>(size + kZeroTail);
    auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(bufferSize));
    platform::adviseHugePages(buffer.get(), bufferSize);
    // Only the part the read did not reach is filled: a 40 MB book is not
    // written twice. A file that cannot be read loads as nothing, not as
    // the part read before the error.
    const qint64 bytesRead = std::max<qint64>(file.Read(buffer.get(), size), 0);
    std::memset(buffer.get() + bytesRead, 0, static_cast<size_t>(bufferSize - bytesRead));
    // Taken over only once the zero tail is in place.
    FBuffer = std::move(buffer);
    FDataSize = static_cast<qint32>(bytesRead);
    return file.State();
}

arx::TCharEncode TArxTextFile::GetCharEncode() const
{
    if (!FBuffer || FDataSize <= 1) {
        return arx::ceANSI;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(FBuffer.get());
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return arx::ceUCS2;
    }
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return arx::ceUCS2BE;
    }
    // For a 2-byte file the third byte is the first byte of the zero tail.
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return arx::ceUTF8;
    }
    // Most books here are UTF-8 without a mark. GBK text practically never
    // passes as well-formed UTF-8, and pure ASCII reads the same either way.
    const char* text = TextStart(arx::ceUTF8NoBOM);
    const char* end = text + TextUnits(arx::ceUTF8NoBOM);
    switch (CheckUtf8AcrossZeros(text, end)) {
    case platform::Utf8Check::WellFormed:
        return arx::ceUTF8NoBOM;
    case platform::Utf8Check::Ascii:
        return arx::ceANSI;
    case platform::Utf8Check::IllFormed:
        break;
    }
    return GuessCodePage(text, end);
}

QString TArxTextFile::ToUCS2(arx::TCharEncode Encode) const
{
    return Convert(Encode, {});
}

QString TArxTextFile::TakeUCS2(arx::TCharEncode Encode)
{
    char* const buffer = FBuffer.get();
    QString text = Convert(Encode, [buffer](const char* readUpTo) {
        platform::releasePages(buffer, readUpTo - buffer);
    });
    Clear();
    return text;
}

QString TArxTextFile::Convert(arx::TCharEncode Encode, const platform::DecodeProgress& Progress) const
{
    if (!FBuffer) {
        return {};
    }
    const char* start = TextStart(Encode);
    const qsizetype units = TextUnits(Encode);
    const qsizetype unitSize = UnitSize(Encode);
    // Zero units are looked for stretch by stretch, right behind the
    // decoder: the bytes are still in the cache, and TakeUCS2 gives them back
    // only afterwards. Searching the finished text instead would cost a 40 MB
    // book a tenth of its load time, zeros or not.
    bool hasZero = false;
    const char* searched = start;
    const auto searchUpTo = [&](const char* readUpTo) {
        hasZero = hasZero || ContainsZeroUnit(searched, readUpTo, unitSize);
        searched = readUpTo;
    };
    const platform::DecodeProgress progress = [&](const char* readUpTo) {
        searchUpTo(readUpTo);
        if (Progress) {
            Progress(readUpTo);
        }
    };
    QString text;
    switch (Encode) {
    case arx::ceUCS2:
        text = Utf16Text(start, units, false, progress);
        break;
    case arx::ceUCS2BE:
        text = Utf16Text(start, units, true, progress);
        break;
    case arx::ceUTF8:
    case arx::ceUTF8NoBOM:
        text = platform::decodeUtf8(start, units, progress);
        break;
    case arx::ceGB18030:
        text = platform::decode(platform::Charset::Gb18030, start, units, progress);
        break;
    case arx::ceBig5:
        text = platform::decode(platform::Charset::Big5, start, units, progress);
        break;
    default:
        text = platform::decodeAnsi(start, units, progress);
        break;
    }
    searchUpTo(start + units * unitSize);
    if (hasZero) {
        MarkZeroUnits(text);
    }
    return text;
}

QByteArray TArxTextFile::ToANSI(arx::TCharEncode Encode) const
{
    if (!FBuffer) {
        return {};
    }
    switch (Encode) {
    case arx::ceUCS2:
    case arx::ceUCS2BE:
    case arx::ceUTF8:
    case arx::ceUTF8NoBOM:
    case arx::ceGB18030:
    case arx::ceBig5:
        return platform::encodeAnsi(ToUCS2(Encode));
    default:
        return QByteArray(FBuffer.get(), TextUnits(arx::ceANSI));
    }
}

// Where the text proper begins: after the byte-order mark the encoding names,
// whether or not the buffer really starts with one.
const char* TArxTextFile::TextStart(arx::TCharEncode Encode) const
{
    switch (Encode) {
    case arx::ceUTF8:
        return FBuffer.get() + 3;
    case arx::ceUCS2:
    case arx::ceUCS2BE:
        return FBuffer.get() + 2;
    default:
        return FBuffer.get();
    }
}

// The text's length in units: up to the end of the file, less the zero
// units that reach it. An odd last byte of UTF-16 takes the first byte of
// the zero tail as its other half.
qsizetype TArxTextFile::TextUnits(arx::TCharEncode Encode) const
{
    const char* start = TextStart(Encode);
    const qsizetype unitSize = UnitSize(Encode);
    const qsizetype bytes = std::max<qsizetype>(FBuffer.get() + FDataSize - start, 0);
    return WithoutZeroPadding(start, (bytes + unitSize - 1) / unitSize, unitSize);
}

// The units copied as they are: surrogates are not checked, the view shows
// what the file holds.
QString TArxTextFile::Utf16Text(const char* Start, qsizetype Units, bool BigEndian,
                                const platform::DecodeProgress& Progress)
{
    if (Units == 0) {
        return {};
    }
    QString result(Units, Qt::Uninitialized);
    platform::adviseHugePages(result.data(), Units * qsizetype(sizeof(char16_t)));
    constexpr qsizetype kStretch = qsizetype(1) << 19; // units between progress reports
    for (qsizetype done = 0; done < Units;) {
        const qsizetype count = Progress ? std::min(kStretch, Units - done) : Units - done;
        const char* from = Start + done * qsizetype(sizeof(char16_t));
        if (BigEndian) {
            qFromBigEndian<quint16>(from, count, result.data() + done);
        } else {
            qFromLittleEndian<quint16>(from, count, result.data() + done);
        }
        done += count;
        if (Progress) {
            Progress(Start + done * qsizetype(sizeof(char16_t)));
        }
    }
    return result;
}
