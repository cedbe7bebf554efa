#include "arx/Arxtextfile.h"

#include "arx/Arxbase.h"
#include "platform/CodePage.h"
#include "platform/MemoryAdvice.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <stdexcept>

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

// One read of up to Size bytes; a file that cannot be opened or read gives 0.
// Unbuffered, so the bytes go straight from the system into the buffer.
qint64 ReadInto(const QString& FileName, char* Buffer, qint64 Size)
{
    QFile file(FileName);
    if (Size <= 0 || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return 0;
    }
    return std::clamp<qint64>(file.read(Buffer, Size), 0, Size);
}

// True when one of the four 16-bit units in v is 0000 (the classic zero-lane
// test: only a zero lane borrows into its own top bit without having it set).
bool HasZeroUnit(quint64 v)
{
    constexpr quint64 kLowUnits = 0x0001000100010001ULL;
    constexpr quint64 kHighUnits = 0x8000800080008000ULL;
    return ((v - kLowUnits) & ~v & kHighUnits) != 0;
}

// Number of 16-bit units from Start up to the first 0000 unit. The zero tail
// of the buffer guarantees one before End.
qsizetype Utf16RunLength(const char* Start, const char* End)
{
    const char* p = Start;
    while (End - p >= 8) {
        quint64 v;
        std::memcpy(&v, p, sizeof v);
        if (HasZeroUnit(v)) {
            break;
        }
        p += 8;
    }
    while (p[0] != 0 || p[1] != 0) {
        p += 2;
    }
    return (p - Start) / 2;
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
    FBufferSize = 0;
    FDataSize = 0;
}

void TArxTextFile::Load(const QString& FileName)
{
    const qint64 size = std::max<qint64>(arx::GetFileSize(FileName), 0);
    // The old bytes go first, whatever happens next: a failed load must not
    // leave the previous book behind under the new name.
    Clear();
    if (size > MaxDataSize) {
        throw std::runtime_error(TooLargeMessage(FileName, size));
    }
    const auto bufferSize = static_cast<qint32>(size + kZeroTail);
    auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(bufferSize));
    platform::adviseHugePages(buffer.get(), bufferSize);
    // Only the part the read did not reach is filled: a 40 MB book is not
    // written twice. A file that shrank since its size was taken ends early.
    const qint64 bytesRead = ReadInto(FileName, buffer.get(), size);
    std::memset(buffer.get() + bytesRead, 0, static_cast<size_t>(bufferSize - bytesRead));
    // Taken over only once terminated, so no conversion can ever run off it.
    FBuffer = std::move(buffer);
    FBufferSize = bufferSize;
    FDataSize = static_cast<qint32>(size);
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
    if (platform::checkUtf8(FBuffer.get(), BufferEnd()) == platform::Utf8Check::WellFormed) {
        return arx::ceUTF8NoBOM;
    }
    return arx::ceANSI;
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
    switch (Encode) {
    case arx::ceUCS2:
        return Utf16Text(start, false, Progress);
    case arx::ceUCS2BE:
        return Utf16Text(start, true, Progress);
    case arx::ceUTF8:
    case arx::ceUTF8NoBOM:
        return platform::decodeUtf8(start, qstrlen(start), Progress);
    default:
        return platform::decodeAnsi(start, qstrlen(start), Progress);
    }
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
        return platform::encodeAnsi(ToUCS2(Encode));
    default:
        return QByteArray(FBuffer.get(), qstrlen(FBuffer.get()));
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

const char* TArxTextFile::BufferEnd() const
{
    return FBuffer.get() + FBufferSize;
}

// The units up to the first 0000 unit, copied as they are: surrogates are
// not checked, the view shows what the file holds.
QString TArxTextFile::Utf16Text(const char* Start, bool BigEndian, const platform::DecodeProgress& Progress) const
{
    const qsizetype length = Utf16RunLength(Start, BufferEnd());
    if (length == 0) {
        return {};
    }
    QString result(length, Qt::Uninitialized);
    platform::adviseHugePages(result.data(), length * qsizetype(sizeof(char16_t)));
    constexpr qsizetype kStretch = qsizetype(1) << 19; // units between progress reports
    for (qsizetype done = 0; done < length;) {
        const qsizetype count = Progress ? std::min(kStretch, length - done) : length - done;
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
