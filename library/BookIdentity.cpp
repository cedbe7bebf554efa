/*
 * Reads up to the first 64 KiB of a book file once and works out which book it is: a SHA-1 of the
 * first 1024 bytes (the lead), a SHA-1 of every byte read (the head) and how many bytes that was.
 * Read hands its bytes to FromBytes, so bytes from disk and bytes already in memory give the same
 * identity. StartText and PrefixHash later work on the kept bytes without opening the file again.
 */
#include "library/BookIdentity.h"

#include <QCryptographicHash>
#include <algorithm>

#include "arx/Arxregularfile.h"
#include "platform/CodePage.h"

namespace {

QByteArray Hash(const QByteArray& bytes, qint64 length)
{
    // The length must lie between 0 and the size of bytes; every caller clips it first.
    return QCryptographicHash::hash(QByteArrayView(bytes).first(length), QCryptographicHash::Sha1);
}

} // namespace

std::optional<TBookHead> TBookHead::Read(const QString& path)
{
    arx::TRegularFile file(path);
    // Special and empty files are turned away before anything is read, so a fifo is never opened
    // for reading.
    if (file.State() != arx::TFileState::Regular || file.Size() <= 0) {
        return std::nullopt;
    }
    // The buffer is the smaller of the file and the limit: a 10 000-byte file gets 10 000 bytes, a
    // 1 MB file gets 65 536.
    QByteArray bytes(std::min(file.Size(), TBookIdentity::MaxHeadLength), Qt::Uninitialized);
    const qint64 read = file.Read(bytes.data(), bytes.size());
    if (read <= 0) {
        return std::nullopt;
    }
    // A file cut short while it was read is as long as what was there.
    const qint64 size = read < bytes.size() ? read : file.Size();
    // Drops the uninitialized tail that a short read left.
    bytes.truncate(read);
    return FromBytes(bytes, size);
}

TBookHead TBookHead::FromBytes(const QByteArray& bytes, qint64 fileSize)
{
    TBookHead head;
    // Bytes longer than the limit are clipped, so the identity never covers more than 64 KiB.
    head.FBytes = bytes.first(std::min<qint64>(bytes.size(), TBookIdentity::MaxHeadLength));
    // The size is never below the bytes held: 500 bytes given with a fileSize of 0 count as a
    // 500-byte file.
    head.FFileSize = std::max<qint64>(fileSize, head.FBytes.size());
    // A file shorter than 1024 bytes has a lead and a head over the same bytes, so for a 300-byte
    // file both hash all 300 bytes.
    const qint64 lead = std::min<qint64>(head.FBytes.size(), TBookIdentity::LeadLength);
    head.FIdentity = {Hash(head.FBytes, lead), Hash(head.FBytes, head.FBytes.size()), head.FBytes.size()};
    return head;
}

QString TBookHead::StartText() const
{
    constexpr qsizetype kStart = 4096;
    const QByteArray start = FBytes.first(std::min<qsizetype>(FBytes.size(), kStart));
    const bool bom = start.startsWith("\xEF\xBB\xBF");
    const char* begin = start.constData() + (bom ? 3 : 0);
    const char* end = start.constData() + start.size();
    // A character cut at the end of the piece does not make it less UTF-8.
    const char* checkedEnd = std::max(begin, end - 3);
    // With a BOM, the text is decoded as UTF-8 without being checked. Without one, any check
    // result other than IllFormed still counts as UTF-8.
    if (bom || platform::checkUtf8(begin, checkedEnd) != platform::Utf8Check::IllFormed) {
        return platform::decodeUtf8(begin, end - begin);
    }
    return platform::decode(platform::Charset::Gb18030, begin, end - begin);
}

QByteArray TBookHead::PrefixHash(qint64 length) const
{
    // Gives empty for a zero or negative length, or one past the kept bytes, so a stored head
    // longer than this file can never match.
    return length > 0 && length <= FBytes.size() ? Hash(FBytes, length) : QByteArray();
}
