#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "sync/SyncMerge.h"
#include "sync/SyncRecord.h"
#include "sync/WebDavClient.h"

// A book as this computer has it, and as it last agreed with the server.
struct TBookToSync {
    qint64 Book = 0; // this computer's own number for it
    TSyncBook Local;
    std::optional<TSyncBook> Base;
    QByteArray BaseETag; // the server's version of Base; empty when not known
};

struct TBookmarksToSync {
    std::vector<TSyncBookmark> Local;
    std::optional<TSyncBookmarks> Base;
};

// What one round is to look at, taken on the window's thread.
struct TSyncJob {
    TSyncAccount Account;
    TSyncDevice Device;
    std::vector<TBookToSync> Books;
    std::optional<TBookmarksToSync> Bookmarks;
    // Lists the server's books once and looks only at those changed on
    // either side; otherwise each book given is fetched.
    bool Listed = true;
};

struct TBookSynced {
    qint64 Book = 0;
    syncmerge::TBookMerge Merge; // Merge.Agreed is what the server now holds
    QByteArray ETag;             // its version there; empty when not told
};

// What a round did; an error ends it, and what was done before stays.
struct TSyncOutcome {
    std::vector<TBookSynced> Books;
    std::optional<TSyncBookmarks> Bookmarks;
    std::optional<QString> Error;
};

// The folder of ours on the server, inside the one the reader named.
namespace syncpaths {
inline const QString Root = QStringLiteral("mozhou-reader");
inline const QString Books = Root + QStringLiteral("/books");
inline const QString Devices = Root + QStringLiteral("/devices");
inline const QString Bookmarks = Root + QStringLiteral("/bookmarks.json");
} // namespace syncpaths

// One sync, blocking, off the window's thread. Each record is read, merged
// and written back only if it is still the version read; a write that
// loses the race reads again and merges anew, so no change is lost.
class TSyncRound {
public:
    explicit TSyncRound(TWebDavClient& client, const std::atomic<bool>& cancel);

    TSyncOutcome Run(const TSyncJob& job);

    // Between tries after a lost race: a server's ETag may stay weak, and
    // so unmatched, for a second after a write.
    int RetryPauseMs = 400;
    int Tries = 6;
    // A weak ETag never matches If-Match. Apache gives one for a second
    // after a write, then a strong one.
    int WeakETagPauseMs = 1100;
    static constexpr int kWeakWaits = 3;
    // Called before each record is written, with its name: where a test
    // lets another computer write first.
    std::function<void(const QString&)> BeforeWrite;

private:
    std::map<QString, QByteArray> Listing();
    void MakeFolders();
    std::optional<TBookSynced> SyncBook(const TBookToSync& book, const QString& device,
                                        const std::optional<QByteArray>& listedETag);
    TSyncBookmarks SyncBookmarks(const TBookmarksToSync& bookmarks, qint64 now);
    void Pause(int lost) const;
    void Sleep(int ms) const;
    bool WaitedOutWeak(const QByteArray& etag, int& waits) const;
    void CheckCancelled() const;

    TWebDavClient& FClient;
    const std::atomic<bool>& FCancel;
    bool FFoldersMade = false;
};
