#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>

#include "platform/CodePage.h"

namespace arx {

// The encodings a book can be read in. They travel as plain integers (the
// encoding menu hands its item tags straight to the conversions), so the
// conversions take any integer and read one they do not know as ceANSI.
enum TCharEncode : int {
    ceANSI = 0,      // code page 936
    ceUTF8 = 1,      // UTF-8 after the mark EF BB BF
    ceUTF8NoBOM = 2, // UTF-8 from the first byte
    ceUCS2 = 3,      // UTF-16 little-endian after the mark FF FE
    ceUCS2BE = 4,    // UTF-16 big-endian after the mark FE FF
};

} // namespace arx

// Loads a whole book into one buffer and converts it on demand. The raw bytes
// stay between conversions, so one load can be shown in any encoding.
//
// The buffer is the file's bytes followed by at least four zero bytes. Every
// conversion reads a zero-terminated run from the text start, and those zero
// bytes guarantee both a zero byte and a zero 16-bit unit at an even distance
// from any text start before the end of the buffer: no conversion needs a
// length, and none can read past the buffer.
class TArxTextFile : public QObject {
    Q_OBJECT

public:
    // The largest file accepted (2 GiB less 5 bytes): the buffer size, data
    // size plus the four zero bytes, is a 32-bit count.
    static constexpr qint64 MaxDataSize = qint64(0x7FFFFFFF) - 4;

    explicit TArxTextFile(QObject* Owner);
    ~TArxTextFile() override;
    TArxTextFile(const TArxTextFile&) = delete;
    TArxTextFile& operator=(const TArxTextFile&) = delete;

    // Drops the buffer; conversions then give empty texts.
    void Clear();

    // Replaces the buffer with the bytes of FileName. A file that is missing
    // or cannot be read loads as zero bytes only (an empty text). Throws
    // std::runtime_error for a file larger than MaxDataSize and
    // std::bad_alloc when the buffer cannot be had; either leaves the
    // component empty, as after Clear.
    void Load(const QString& FileName);

    // The encoding the first bytes name: a byte-order mark, else
    // ceUTF8NoBOM for text that is well-formed UTF-8 with at least one
    // multi-byte character, else ceANSI.
    arx::TCharEncode GetCharEncode() const;

    QString ToUCS2(arx::TCharEncode Encode) const;
    QByteArray ToANSI(arx::TCharEncode Encode) const;

    // The text ToUCS2 gives, for a caller that needs the bytes no more: they
    // are handed back to the system as the text grows, so a book's bytes and
    // its text are never both whole in memory. The component is then empty,
    // as after Clear.
    QString TakeUCS2(arx::TCharEncode Encode);

private:
    QString Convert(arx::TCharEncode Encode, const platform::DecodeProgress& Progress) const;
    const char* TextStart(arx::TCharEncode Encode) const;
    const char* BufferEnd() const;
    QString Utf16Text(const char* Start, bool BigEndian, const platform::DecodeProgress& Progress) const;

    std::unique_ptr<char[]> FBuffer;
    qint32 FBufferSize = 0;
    qint32 FDataSize = 0;
};
