#include "library/BookIdentity.h"

#include <QCryptographicHash>
#include <algorithm>

#include "arx/Arxregularfile.h"

namespace {

QByteArray Hash(const QByteArray& bytes, qint64 length)
{
    return QCryptographicHash::hash(QByteArrayView(bytes).first(length), QCryptographicHash::Sha1);
}

} // namespace

std::optional<TBookHead> TBookHead::Read(const QString& path)
{
    arx::TRegularFile file(path);
    if (file.State() != arx::TFileState::Regular || file.Size() <= 0) {
        return std::nullopt;
    }
    QByteArray bytes(std::min(file.Size(), TBookIdentity::MaxHeadLength), Qt::Uninitialized);
    const qint64 read = file.Read(bytes.data(), bytes.size());
    if (read <= 0) {
        return std::nullopt;
    }
    // A file cut short while it was read is as long as what was there.
    const qint64 size = read < bytes.size() ? read : file.Size();
    bytes.truncate(read);
    return FromBytes(bytes, size);
}

TBookHead TBookHead::FromBytes(const QByteArray& bytes, qint64 fileSize)
{
    TBookHead head;
    head.FBytes = bytes.first(std::min<qint64>(bytes.size(), TBookIdentity::MaxHeadLength));
    head.FFileSize = std::max<qint64>(fileSize, head.FBytes.size());
    return head;
}

TBookIdentity TBookHead::Identity() const
{
    const qint64 lead = std::min<qint64>(FBytes.size(), TBookIdentity::LeadLength);
    return {Hash(FBytes, lead), Hash(FBytes, FBytes.size()), FBytes.size()};
}

QByteArray TBookHead::PrefixHash(qint64 length) const
{
    return length > 0 && length <= FBytes.size() ? Hash(FBytes, length) : QByteArray();
}
