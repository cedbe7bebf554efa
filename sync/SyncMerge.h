#pragma once

#include <optional>
#include <vector>

#include "sync/SyncRecord.h"

// Merges against the last state both sides agreed on: a side that did not
// change since then gives way to one that did, and where both changed, the
// later change wins. Going back to reread is a change like any other.
namespace syncmerge {

struct TPlaceMerge {
    TSyncPlace Agreed;
    // This computer is to take Agreed, which came from the other side.
    bool TakeRemote = false;
    // Both moved, this computer's move was later: the other's place, to
    // offer the reader.
    std::optional<TSyncPlace> Offer;
};

// `ownDevice` is this computer's id: a place it wrote itself is never
// offered back to it.
TPlaceMerge Places(const std::optional<TSyncPlace>& base, const TSyncPlace& local,
                   const std::optional<TSyncPlace>& remote, const QString& ownDevice);

struct TBookMerge {
    TSyncBook Agreed;
    TPlaceMerge Place;
    // The title and author the other side set are to be taken here.
    bool TakeRemoteTitle = false;
};

TBookMerge Books(const std::optional<TSyncBook>& base, const TSyncBook& local, const std::optional<TSyncBook>& remote,
                 const QString& ownDevice);

// The bookmarks as a set of (title, position): added on either side, they
// stay; deleted on either side, they go and leave a mark. `base` is nothing
// before this computer's first sync: then a bookmark it has that the other
// side deleted goes too. The order is the other side's, with this
// computer's new ones after.
TSyncBookmarks Bookmarks(const std::optional<TSyncBookmarks>& base, const std::vector<TSyncBookmark>& local,
                         const TSyncBookmarks& remote, qint64 now);

// The same marks and the same deletions, whatever their order and times.
bool SameBookmarks(const TSyncBookmarks& a, const TSyncBookmarks& b);

} // namespace syncmerge
