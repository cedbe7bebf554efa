#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What makes two files one book: the bytes they begin with, not their name
// or place. A web novel downloaded again later has new chapters at its end
// and the same beginning, so the size and the end cannot be part of it.
struct TBookIdentity {
    QByteArray Lead;       // hash of the first LeadLength bytes (all of a shorter file)
    QByteArray Head;       // hash of the first HeadLength bytes
    qint64 HeadLength = 0; // the file's size, up to MaxHeadLength

    static constexpr qint64 LeadLength = 1024;
    static constexpr qint64 MaxHeadLength = 64 * 1024;
};

// The first bytes of a book file, read once to tell which book it is.
class TBookHead {
public:
    // Reads a regular, non-empty file's first bytes; nothing for a missing,
    // unreadable, empty or special file (a fifo is never waited on).
    static std::optional<TBookHead> Read(const QString& path);
    // The head of bytes already in memory, as a file holding them would give.
    static TBookHead FromBytes(const QByteArray& bytes, qint64 fileSize);

    // Worked out once, where the head is read.
    const TBookIdentity& Identity() const { return FIdentity; }
    // The hash of the first `length` bytes, as a shorter copy of the book
    // would have as its head; empty when the file is shorter than that.
    QByteArray PrefixHash(qint64 length) const;
    qint64 FileSize() const { return FFileSize; }
    // The first few kilobytes as text, UTF-8 when they are, else GB18030
    // (which reads GBK too): enough for a title block.
    QString StartText() const;

private:
    QByteArray FBytes; // up to MaxHeadLength
    qint64 FFileSize = 0;
    TBookIdentity FIdentity;
};
