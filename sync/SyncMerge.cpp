/*
 * Three-way merges of a reading place, a book record and the bookmark list, each against the state
 * both sides last agreed on. Books runs Places for the place, then settles title, author and size.
 * Bookmarks treats marks as a set keyed by title and position, ignoring times. Contains is a
 * linear scan, so merging grows with the square of the number of marks. SameBookmarks lets a
 * caller see whether a merge changed the server's record at all, whatever the order.
 */
#include "sync/SyncMerge.h"

#include <algorithm>

namespace {

// Enough marks for years of deleting; the oldest go first.
constexpr size_t kMaxDeletionMarks = 2000;

// Before the two sides ever agreed, a book still at its start has not
// been read there: opening it is no move.
bool Moved(const std::optional<TSyncPlace>& base, const TSyncPlace& side)
{
    // With a base, any change of position counts, backwards too; without one, only a place with
    // both a time and a position. Example: no base and {Position 0, Time 500} is not a move.
    return base ? side.Position != base->Position : side.Time > 0 && side.Position > 0;
}

bool Contains(const std::vector<TSyncBookmark>& marks, const TSyncBookmark& mark)
{
    return std::any_of(marks.begin(), marks.end(), [&](const TSyncBookmark& m) { return m.SameMark(mark); });
}

bool SameTitle(const TSyncBook& a, const TSyncBook& b)
{
    return a.Title == b.Title && a.Author == b.Author && a.Named == b.Named;
}

} // namespace

namespace syncmerge {

// With base 100, local 100 and remote 250, only the remote moved, so it is taken and TakeRemote is
// set. If both moved to different places, the later time wins and a tie keeps local.
TPlaceMerge Places(const std::optional<TSyncPlace>& base, const TSyncPlace& local,
                   const std::optional<TSyncPlace>& remote, const QString& ownDevice)
{
    if (!remote) {
        return {local, false, std::nullopt};
    }
    const bool localMoved = Moved(base, local);
    const bool remoteMoved = Moved(base, *remote);
    if (!remoteMoved) {
        return {local, false, std::nullopt};
    }
    if (!localMoved || remote->Position == local.Position) {
        const bool take = !localMoved || remote->Time > local.Time;
        return {take ? *remote : local, take && remote->Position != local.Position, std::nullopt};
    }
    if (remote->Time > local.Time) {
        return {*remote, true, std::nullopt};
    }
    std::optional<TSyncPlace> offer;
    // A place from this computer itself, or one never reached (time 0), is not offered.
    if (remote->Device != ownDevice && remote->Time > 0) {
        offer = remote;
    }
    return {local, false, offer};
}

TBookMerge Books(const std::optional<TSyncBook>& base, const TSyncBook& local, const std::optional<TSyncBook>& remote,
                 const QString& ownDevice)
{
    TBookMerge merge;
    merge.Place = Places(base ? std::optional(base->Place) : std::nullopt, local.Place,
                         remote ? std::optional(remote->Place) : std::nullopt, ownDevice);
    merge.Agreed = local;
    merge.Agreed.Place = merge.Place.Agreed;
    if (!remote) {
        return merge;
    }
    // Only a title the reader set travels; one each computer made from its
    // own file name does not, and the server keeps the first it was given.
    const bool localNamed = local.Named && (!base || !SameTitle(local, *base));
    const bool remoteNamed = remote->Named && (!base || !SameTitle(*remote, *base));
    const bool takeRemote =
        remoteNamed && !SameTitle(local, *remote) && (!localNamed || remote->NamedTime > local.NamedTime);
    // When this side set no title, the server's stays even if it is not taken here.
    // TakeRemoteTitle is then false unless takeRemote holds.
    if (takeRemote || !localNamed) {
        merge.Agreed.Title = remote->Title;
        merge.Agreed.Author = remote->Author;
        merge.Agreed.Named = remote->Named;
        merge.Agreed.NamedTime = remote->NamedTime;
        merge.TakeRemoteTitle = takeRemote;
    }
    // The larger size is kept, so the default -1 on one side gives way to a known size.
    merge.Agreed.Size = std::max(local.Size, remote->Size);
    return merge;
}

TSyncBookmarks Bookmarks(const std::optional<TSyncBookmarks>& base, const std::vector<TSyncBookmark>& local,
                         const TSyncBookmarks& remote, qint64 now)
{
    const std::vector<TSyncBookmark> agreed = base ? base->Live : std::vector<TSyncBookmark>();
    // A mark deleted by a deletion mark comes back only if it was not agreed while a base exists:
    // it was added again here after the deletion.
    auto deletedRemotely = [&](const TSyncBookmark& mark) {
        return (Contains(agreed, mark) && !Contains(remote.Live, mark)) ||
               (Contains(remote.Deleted, mark) && (!base || Contains(agreed, mark)));
    };
    // The server's order first, so that two computers holding the same
    // marks in another order do not rewrite it in turn.
    TSyncBookmarks merged;
    for (const TSyncBookmark& mark : remote.Live) {
        // Agreed but gone locally means it was deleted here, so the server's copy is dropped.
        const bool deletedHere = Contains(agreed, mark) && !Contains(local, mark);
        if (!deletedHere && !Contains(merged.Live, mark)) {
            merged.Live.push_back(mark);
        }
    }
    for (const TSyncBookmark& mark : local) {
        if (!deletedRemotely(mark) && !Contains(merged.Live, mark)) {
            merged.Live.push_back(mark);
        }
    }
    for (const TSyncBookmark& mark : remote.Deleted) {
        if (!Contains(merged.Live, mark) && !Contains(merged.Deleted, mark)) {
            merged.Deleted.push_back(mark);
        }
    }
    // Example: agreed {A}, local {} and remote live {A}. A is dropped above, so it gets a new
    // deletion mark stamped now.
    for (const TSyncBookmark& mark : agreed) {
        if (!Contains(merged.Live, mark) && !Contains(merged.Deleted, mark)) {
            merged.Deleted.push_back({mark.Title, mark.Pos, now});
        }
    }
    // The newest come first, and the sort is stable so equal times keep their order. The resize
    // then drops the oldest.
    std::stable_sort(merged.Deleted.begin(), merged.Deleted.end(),
                     [](const TSyncBookmark& a, const TSyncBookmark& b) { return a.Time > b.Time; });
    if (merged.Deleted.size() > kMaxDeletionMarks) {
        merged.Deleted.resize(kMaxDeletionMarks);
    }
    return merged;
}

bool SameBookmarks(const TSyncBookmarks& a, const TSyncBookmarks& b)
{
    // Equal sizes plus membership by SameMark, so times and order do not matter.
    auto sameSet = [](const std::vector<TSyncBookmark>& x, const std::vector<TSyncBookmark>& y) {
        return x.size() == y.size() &&
               std::all_of(x.begin(), x.end(), [&](const TSyncBookmark& mark) { return Contains(y, mark); });
    };
    return sameSet(a.Live, b.Live) && sameSet(a.Deleted, b.Deleted);
}

} // namespace syncmerge
