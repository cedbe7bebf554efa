#include "sync/SyncRound.h"

#include <QDateTime>
#include <chrono>
#include <thread>

namespace {

QString BookFile(const QString& key)
{
    return syncpaths::Books + QLatin1Char('/') + key + QStringLiteral(".json");
}

[[noreturn]] void LostEveryRace()
{
    throw TSyncError(QStringLiteral("服务器上的记录一直在被别的设备改写"));
}

// What this computer would change in the record the server holds; a
// title made from this computer's file name is not its to change.
bool Changed(const TBookToSync& book)
{
    if (!book.Base) {
        return true;
    }
    const TSyncBook& local = book.Local;
    const TSyncBook& base = *book.Base;
    const bool renamed = local.Named && (local.Title != base.Title || local.Author != base.Author);
    return !(local.Place == base.Place) || local.Named != base.Named || renamed;
}

// A record this release cannot read is replaced, unless it is of a later
// release, which is left alone (nothing); garbage counts as no record.
struct TRemote {
    bool Exists = false;
    std::optional<TSyncBook> Book;
    QByteArray ETag;
    bool Later = false;
};

} // namespace

TSyncRound::TSyncRound(TWebDavClient& client, const std::atomic<bool>& cancel)
    : FClient(client)
    , FCancel(cancel)
{
}

void TSyncRound::CheckCancelled() const
{
    if (FCancel) {
        throw TSyncError(QStringLiteral("已取消"));
    }
}

void TSyncRound::Pause(int lost) const
{
    Sleep(RetryPauseMs * lost);
}

// A weak ETag never matches If-Match, and may stand for two versions
// written within the same second: the file is read again once it is
// strong. True when the caller must read again.
bool TSyncRound::WaitedOutWeak(const QByteArray& etag, int& waits) const
{
    if (!etag.startsWith("W/")) {
        return false;
    }
    if (++waits > kWeakWaits) {
        throw TSyncError(QStringLiteral("服务器只给出弱 ETag，无法安全写入"));
    }
    Sleep(WeakETagPauseMs);
    return true;
}

void TSyncRound::Sleep(int ms) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        CheckCancelled();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The books on the server; the folders are made the first time.
std::map<QString, QByteArray> TSyncRound::Listing()
{
    if (std::optional<std::map<QString, QByteArray>> files = FClient.List(syncpaths::Books)) {
        FFoldersMade = true;
        return std::move(*files);
    }
    MakeFolders();
    return {};
}

void TSyncRound::MakeFolders()
{
    if (FFoldersMade) {
        return;
    }
    try {
        FClient.MakeFolder(syncpaths::Root);
    } catch (const TSyncError&) {
        // The reader's own folder may not be there either.
        FClient.MakeFolder(QString());
        FClient.MakeFolder(syncpaths::Root);
    }
    FClient.MakeFolder(syncpaths::Books);
    FClient.MakeFolder(syncpaths::Devices);
    FFoldersMade = true;
}

TSyncOutcome TSyncRound::Run(const TSyncJob& job)
{
    TSyncOutcome outcome;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    try {
        // A book that opens is fetched alone: listing every book would
        // keep the reader waiting.
        const std::map<QString, QByteArray> listed = job.Listed ? Listing() : std::map<QString, QByteArray>();
        for (const TBookToSync& book : job.Books) {
            CheckCancelled();
            std::optional<QByteArray> listedETag;
            if (job.Listed) {
                const auto found = listed.find(book.Local.Key() + QStringLiteral(".json"));
                listedETag = found == listed.end() ? QByteArray() : found->second;
            }
            if (std::optional<TBookSynced> synced = SyncBook(book, job.Device.Id, listedETag)) {
                outcome.Books.push_back(std::move(*synced));
            }
        }
        if (job.Bookmarks) {
            CheckCancelled();
            outcome.Bookmarks = SyncBookmarks(*job.Bookmarks, now);
        }
        if (job.Listed) {
            FClient.Replace(syncpaths::Devices + QLatin1Char('/') + job.Device.Id + QStringLiteral(".json"),
                            syncrecord::Write(TSyncDevice{job.Device.Id, job.Device.Name, now}));
        }
    } catch (const TSyncError& e) {
        outcome.Error = e.Reason();
    }
    return outcome;
}

// `listedETag`: the version the listing showed, empty for no record;
// nothing when the server was not listed.
std::optional<TBookSynced> TSyncRound::SyncBook(const TBookToSync& book, const QString& device,
                                                const std::optional<QByteArray>& listedETag)
{
    const bool sameOnServer = listedETag && book.Base && !book.BaseETag.isEmpty() && *listedETag == book.BaseETag;
    if (sameOnServer && !Changed(book)) {
        return std::nullopt;
    }
    const QString file = BookFile(book.Local.Key());
    // Until the first write, what the listing showed stands for the file.
    bool listingStands = true;
    int lost = 0;
    int weakWaits = 0;
    while (true) {
        CheckCancelled();
        TRemote remote;
        if (listingStands && sameOnServer) {
            remote = {true, book.Base, book.BaseETag, false};
        } else if (!listingStands || !listedETag || !listedETag->isEmpty()) {
            if (std::optional<TDavFile> got = FClient.Get(file)) {
                remote.Exists = true;
                remote.ETag = got->ETag;
                try {
                    remote.Book = syncrecord::ReadBook(got->Body);
                    remote.Later = !remote.Book;
                } catch (const TSyncError&) {
                    qWarning("sync: an unreadable record on the server is replaced: %s", qPrintable(file));
                }
            }
        }
        if (remote.Later) {
            return std::nullopt;
        }
        syncmerge::TBookMerge merge = syncmerge::Books(book.Base, book.Local, remote.Book, device);
        if (remote.Book && merge.Agreed == *remote.Book) {
            return TBookSynced{book.Book, std::move(merge), remote.ETag};
        }
        // A file the server gives no version for cannot be written over
        // safely, not even one we could not read.
        if (remote.Exists && remote.ETag.isEmpty()) {
            throw TSyncError(QStringLiteral("服务器不支持安全的写入（没有 ETag）"));
        }
        listingStands = false;
        if (WaitedOutWeak(remote.ETag, weakWaits)) {
            continue;
        }
        if (!remote.Exists) {
            MakeFolders();
        }
        if (BeforeWrite) {
            BeforeWrite(file);
        }
        const TWebDavClient::TPutResult put = FClient.Put(file, syncrecord::Write(merge.Agreed), remote.ETag);
        if (put.Written) {
            return TBookSynced{book.Book, std::move(merge), put.ETag};
        }
        if (++lost == Tries) {
            LostEveryRace();
        }
        Pause(lost);
    }
}

// Bookmarks the server holds but this release cannot read are taken as
// they were last agreed: none of them counts as deleted over there.
TSyncBookmarks TSyncRound::SyncBookmarks(const TBookmarksToSync& bookmarks, qint64 now)
{
    int lost = 0;
    int weakWaits = 0;
    while (true) {
        CheckCancelled();
        TSyncBookmarks remote;
        QByteArray version;
        bool readable = true;
        if (std::optional<TDavFile> got = FClient.Get(syncpaths::Bookmarks)) {
            version = got->ETag;
            if (version.isEmpty()) {
                throw TSyncError(QStringLiteral("服务器不支持安全的写入（没有 ETag）"));
            }
            std::optional<TSyncBookmarks> read;
            bool later = false;
            try {
                read = syncrecord::ReadBookmarks(got->Body);
                later = !read;
            } catch (const TSyncError&) {
                qWarning("sync: the unreadable bookmarks on the server are replaced");
            }
            if (later) {
                throw TSyncError(QStringLiteral("服务器上的书签来自更新版本的阅读器"));
            }
            readable = read.has_value();
            remote = read ? *read : bookmarks.Base.value_or(TSyncBookmarks());
        }
        TSyncBookmarks merged = syncmerge::Bookmarks(bookmarks.Base, bookmarks.Local, remote, now);
        if (!version.isEmpty() && readable && syncmerge::SameBookmarks(merged, remote)) {
            return remote;
        }
        if (WaitedOutWeak(version, weakWaits)) {
            continue;
        }
        if (version.isEmpty()) {
            MakeFolders();
        }
        if (BeforeWrite) {
            BeforeWrite(syncpaths::Bookmarks);
        }
        if (FClient.Put(syncpaths::Bookmarks, syncrecord::Write(merged), version).Written) {
            return merged;
        }
        if (++lost == Tries) {
            LostEveryRace();
        }
        Pause(lost);
    }
}
