#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/BackgroundTask.h"
#include "sync/SyncRound.h"
#include "sync/SyncState.h"

class TLibrary;

// This computer's side of sync: what a round takes from the library and
// Bookmark.xml, and what it brings back into them. The state agreed with
// the server moves on only where this computer took the round's result,
// so a change made here while the round ran is merged next time, not lost.
class TSyncLocal {
public:
    struct TFiles {
        QString Bookmarks; // Bookmark.xml
        QString State;     // what was agreed with the server
    };
    TSyncLocal(TLibrary& library, TFiles files);
    // Waits for the state to be written.
    ~TSyncLocal();

    // Every book read or named with the bookmarks, or only `book`.
    TSyncJob Job(const TSyncAccount& account, const TSyncDevice& device, std::optional<qint64> book = {});

    struct TOffer {
        qint64 Book = 0;
        TSyncPlace Place;
    };
    struct TApplied {
        std::vector<qint64> Moved; // their places came from another computer
        // Places of other computers the reader may want to go to.
        std::vector<TOffer> Offers;
        bool BookmarksChanged = false;
    };
    // `held`: a book on show, whose place is not moved under the reader;
    // another computer's place for it is offered instead. `bookmarksHeld`:
    // a bookmark dialog is open and will save the list it read, so the
    // bookmarks wait for the next round.
    TApplied Apply(const TSyncJob& job, const TSyncOutcome& outcome, std::optional<qint64> held = {},
                   bool bookmarksHeld = false);

private:
    TSyncBook LocalRecord(const struct TBookEntry& entry, const TSyncDevice& device,
                          const std::optional<TSyncBook>& base);
    std::optional<TBookmarksToSync> LocalBookmarks() const;
    void ApplyBook(const TBookSynced& synced, const TBookToSync& sent, const struct TBookEntry& now,
                   std::optional<qint64> held, TApplied& applied);
    bool ApplyBookmarks(const TBookmarksToSync& sent, const TSyncBookmarks& merged);
    void SaveState();

    TLibrary& FLibrary;
    TFiles FFiles;
    TSyncState FState;
    bool FStateChanged = false; // FState says more than its file
    std::unique_ptr<TBackgroundTask> FWriter;
    // When each title the reader set was first seen, by record key: the
    // library keeps no time for a rename.
    std::map<QString, std::pair<QString, qint64>> FNamedSeen;
};
