#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>

#include "arx/Arxregularfile.h"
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
    ceGB18030 = 5,   // GB18030, for text that GBK cannot hold
    ceBig5 = 6,      // Big5 with the Hong Kong additions
};

} // namespace arx

// Loads a whole book into one buffer and converts it on demand. The raw bytes
// stay between conversions, so one load can be shown in any encoding.
//
// The text of an encoding is every unit from its text start (after the mark
// the encoding names) to the end of the file: bytes for ANSI, GB18030, Big5
// and UTF-8, 16-bit units for UTF-16. A zero unit inside it is damage, not an end: it
// shows as U+FFFD and the book goes on after it. Only the zero units that
// reach the end of the file are dropped, as padding. An odd last byte of
// UTF-16 is a unit whose other byte is zero.
//
// The buffer is the file's bytes followed by four zero bytes. Conversions go
// by lengths, not by those bytes; they are a guard that lets a half unit at
// the end, and word-wise scans near it, read zeros instead of past the buffer.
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
    // or cannot be read loads as zero bytes only (an empty text), and so
    // does anything but a regular file: a fifo is not waited on, a device
    // not read. What the name held is returned, for a caller that tells the
    // reader why a book came out empty; Regular when the bytes were read.
    // The size is taken on the opened file and no more is read: a file that
    // grows meanwhile loads as it was, one that shrinks ends where its bytes
    // do. Throws std::runtime_error for a file larger than MaxDataSize and
    // std::bad_alloc when the buffer cannot be had; either leaves the
    // component empty, as after Clear.
    arx::TFileState Load(const QString& FileName);

    // The encoding the first bytes name: a byte-order mark, else
    // ceUTF8NoBOM for text that is well-formed UTF-8 with at least one
    // multi-byte character. Zero bytes do not decide that: the text on both
    // sides of one is checked, and the characters the zero broke count
    // neither for UTF-8 nor against it. Other text is ceANSI unless a sample
    // of it (the start and the middle) shows otherwise: ceGB18030 when it
    // holds GB18030's four-byte sequences, ceBig5 when GBK cannot read it and
    // Big5 can. A GBK book stays ceANSI even where GB18030 would read it the
    // same: that is what stored reading places say of it.
    arx::TCharEncode GetCharEncode() const;

    QString ToUCS2(arx::TCharEncode Encode) const;
    // ceANSI (and unknown values) gives the text's bytes as they are, zero
    // bytes inside it too; the others encode ToUCS2 into code page 936.
    QByteArray ToANSI(arx::TCharEncode Encode) const;

    // The text ToUCS2 gives, for a caller that needs the bytes no more: they
    // are handed back to the system as the text grows, so a book's bytes and
    // its text are never both whole in memory. The component is then empty,
    // as after Clear.
    QString TakeUCS2(arx::TCharEncode Encode);

private:
    QString Convert(arx::TCharEncode Encode, const platform::DecodeProgress& Progress) const;
    const char* TextStart(arx::TCharEncode Encode) const;
    qsizetype TextUnits(arx::TCharEncode Encode) const;
    static QString Utf16Text(const char* Start, qsizetype Units, bool BigEndian,
                             const platform::DecodeProgress& Progress);

    std::unique_ptr<char[]> FBuffer;
    qint32 FDataSize = 0;
};
