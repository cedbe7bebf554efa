/*
 * Table tests for the three-way merges in `syncmerge`. Each compares the last agreed state
 * (`base`), this computer's state and the server's state, with `kHere` naming this computer.
 * `Places` decides the agreed reading place, whether to take the remote one, and whether to offer
 * it. `Books` decides titles, and `Bookmarks` merges live and deleted bookmarks. `SameBookmarks`
 * tells whether two lists differ enough to write.
 */
#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QStringList>

#include "sync/SyncMerge.h"

namespace {

const QString kHere = QStringLiteral("here");
const QString kThere = QStringLiteral("there");

// The device name is always the id plus "-name", which lets an offer's name be checked against the
// remote device.
TSyncPlace At(int position, qint64 time, const QString& device)
{
    return {position, position / 100.0, QStringLiteral("第%1章").arg(position), time, device, device + "-name"};
}

} // namespace

TEST(SyncMerge, PlacesAgainstTheLastAgreedState)
{
    struct Case {
        const char* what;
        std::optional<TSyncPlace> base;
        TSyncPlace local;
        std::optional<TSyncPlace> remote;
        int agreed;
        bool takeRemote;
        std::optional<int> offered;
    };
    // Clocks settle only cases where both sides moved from the base. If only the server moved, its
    // place is taken even with an older time. When here is later, the remote place is offered,
    // unless the remote write came from this same device. An equal position on both sides takes
    // nothing. Without a base, a book at 0 here takes the remote place.
    const Case cases[] = {
        {"nothing on the server", std::nullopt, At(500, 10, kHere), std::nullopt, 500, false, {}},
        {"only here moved", At(100, 1, kHere), At(500, 10, kHere), At(100, 1, kHere), 500, false, {}},
        {"only there moved", At(100, 1, kHere), At(100, 1, kHere), At(900, 5, kThere), 900, true, {}},
        {"only there moved, with an older clock", At(100, 50, kHere), At(100, 50, kHere), At(900, 5, kThere), 900, true,
         {}},
        {"both moved, there later", At(100, 1, kHere), At(500, 10, kHere), At(900, 20, kThere), 900, true, {}},
        {"both moved, here later: there is offered", At(100, 1, kHere), At(500, 30, kHere), At(900, 20, kThere), 500,
         false, 900},
        {"rereading from the start is a move", At(9000, 1, kHere), At(0, 10, kHere), At(9000, 1, kHere), 0, false, {}},
        {"rereading there is taken here", At(9000, 1, kHere), At(9000, 1, kHere), At(0, 10, kThere), 0, true, {}},
        {"both at the same place", At(100, 1, kHere), At(700, 10, kHere), At(700, 20, kThere), 700, false, {}},
        {"first sync, a book only opened here", std::nullopt, At(0, 50, kHere), At(900, 20, kThere), 900, true, {}},
        {"first sync, both read, here later", std::nullopt, At(300, 50, kHere), At(900, 20, kThere), 300, false, 900},
        {"first sync, both read, there later", std::nullopt, At(300, 10, kHere), At(900, 20, kThere), 900, true, {}},
        {"our own old write is not offered back", At(100, 1, kHere), At(500, 30, kHere), At(900, 20, kHere), 500, false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const syncmerge::TPlaceMerge merge = syncmerge::Places(c.base, c.local, c.remote, kHere);
        EXPECT_EQ(merge.Agreed.Position, c.agreed);
        EXPECT_EQ(merge.TakeRemote, c.takeRemote);
        EXPECT_EQ(merge.Offer.has_value(), c.offered.has_value());
        // An offer must carry the remote device's name, not this computer's.
        if (merge.Offer && c.offered) {
            EXPECT_EQ(merge.Offer->Position, *c.offered);
            EXPECT_EQ(merge.Offer->DeviceName, kThere + "-name");
        }
    }
}

TEST(SyncMerge, TitlesSetOnOneSideOrLaterWin)
{
    TSyncBook base;
    base.Title = QStringLiteral("诡秘之主");
    TSyncBook local = base;
    TSyncBook remote = base;
    remote.Title = QStringLiteral("诡秘之主（精校）");
    remote.Named = true;
    remote.NamedTime = 100;
    // Only the remote side set a title, so it is taken.
    syncmerge::TBookMerge merge = syncmerge::Books(base, local, remote, kHere);
    EXPECT_TRUE(merge.TakeRemoteTitle);
    EXPECT_EQ(merge.Agreed.Title, remote.Title);

    local.Title = QStringLiteral("我的书名");
    local.Named = true;
    local.NamedTime = 200;
    // Both set a title, and the local one is later (200 against 100), so it stays.
    merge = syncmerge::Books(base, local, remote, kHere);
    EXPECT_FALSE(merge.TakeRemoteTitle);
    EXPECT_EQ(merge.Agreed.Title, local.Title);

    // Titles made from two file names are nobody's choice: neither travels.
    TSyncBook fromName;
    fromName.Title = QStringLiteral("guimi (1)");
    // Neither title was chosen by a reader: the agreed title matches the remote one, yet
    // `TakeRemoteTitle` stays false, so the local title is not replaced.
    merge = syncmerge::Books(std::nullopt, fromName, base, kHere);
    EXPECT_FALSE(merge.TakeRemoteTitle);
    EXPECT_EQ(merge.Agreed.Title, base.Title);
    merge = syncmerge::Books(base, base, fromName, kHere);
    EXPECT_FALSE(merge.TakeRemoteTitle);
}

TEST(SyncMerge, BookmarksMergeAsASetAndDeletionsStay)
{
    const TSyncBookmark a{QStringLiteral("甲"), QStringLiteral("10"), 1};
    const TSyncBookmark b{QStringLiteral("乙"), QStringLiteral("20"), 1};
    const TSyncBookmark c{QStringLiteral("丙"), QStringLiteral("30"), 2};
    const TSyncBookmark d{QStringLiteral("丁"), QStringLiteral("40"), 3};
    auto titles = [](const std::vector<TSyncBookmark>& marks) {
        QStringList list;
        for (const TSyncBookmark& m : marks) {
            list << m.Title;
        }
        return list.join(QLatin1Char(','));
    };
    // The base holds 甲 and 乙. The last argument, 99, is the same in every call.
    const TSyncBookmarks base{{a, b}, {}};

    // Added on both sides, deleted on both sides.
    TSyncBookmarks merged = syncmerge::Bookmarks(base, {a, c}, TSyncBookmarks{{b, d}, {}}, 99);
    EXPECT_EQ(titles(merged.Live), QStringLiteral("丁,丙"));
    EXPECT_EQ(titles(merged.Deleted), QStringLiteral("甲,乙"));

    // A computer that still holds a deleted one does not bring it back.
    const TSyncBookmarks server{{c}, {{a.Title, a.Pos, 50}}};
    // The base still held 甲, so this computer merely kept it, and the server's deletion wins.
    merged = syncmerge::Bookmarks(TSyncBookmarks{{a, c}, {}}, {a, c}, server, 99);
    EXPECT_EQ(titles(merged.Live), QStringLiteral("丙"));
    // Nor does one that never synced before.
    merged = syncmerge::Bookmarks(std::nullopt, {a, d}, server, 99);
    EXPECT_EQ(titles(merged.Live), QStringLiteral("丙,丁"));
    // The same marks in another order are nothing to write.
    EXPECT_TRUE(syncmerge::SameBookmarks(TSyncBookmarks{{c, d}, {a}}, TSyncBookmarks{{d, c}, {{a.Title, a.Pos, 7}}}));
    // A bookmark moved from live to deleted is a difference.
    EXPECT_FALSE(syncmerge::SameBookmarks(TSyncBookmarks{{c, d}, {}}, TSyncBookmarks{{c}, {d}}));
    // Added again after it was deleted, it is back, and its mark goes.
    merged = syncmerge::Bookmarks(TSyncBookmarks{{c}, {}}, {c, a}, server, 99);
    EXPECT_EQ(titles(merged.Live), QStringLiteral("丙,甲"));
    EXPECT_TRUE(merged.Deleted.empty());
}
