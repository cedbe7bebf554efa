#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QFile>

#include "tests/support/DavServer.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/sync/SyncComputer.h"

namespace {

class SyncServer : public ::testing::Test {
protected:
    TDavServer Server;
    TSyncComputer Home{QStringLiteral("书房"), QStringLiteral("书/诡秘之主.txt")};
    TSyncComputer Laptop{QStringLiteral("笔记本"), QStringLiteral("下载/guimi (1).txt")};
    QString Url = Server.Url();

    // Home read to `position`; the laptop opened the book after and took it.
    void BothAt(int position)
    {
        Home.Read(position, 1'000);
        Home.Sync(Url);
        Laptop.Read(0, 1'500);
        Laptop.Sync(Url);
        ASSERT_EQ(Laptop.Position(), position);
    }
};

} // namespace

TEST_F(SyncServer, TheSameBookAtAnotherPathOpensWhereTheOtherComputerLeftIt)
{
    Home.Read(52'000, 1'000);
    Home.Sync(Url);
    ASSERT_EQ(Home.Error, QString());

    // Opened for the first time on the laptop: at its start, later.
    Laptop.Read(0, 2'000);
    const TSyncLocal::TApplied applied = Laptop.Sync(Url, {}, true);
    ASSERT_EQ(Laptop.Error, QString());
    EXPECT_EQ(applied.Moved, std::vector<qint64>{Laptop.Id()});
    EXPECT_EQ(Laptop.Position(), 52'000);
    EXPECT_TRUE(applied.Offers.empty());

    // The folder of ours was made, with a record per book and per device.
    EXPECT_TRUE(QFile::exists(Server.Path(QStringLiteral("dav/mozhou-reader/devices/书房-id.json"))));
    EXPECT_TRUE(QDir(Server.Path(QStringLiteral("dav/mozhou-reader/books"))).count() == 3);
}

TEST_F(SyncServer, AConflictInEitherDirection)
{
    BothAt(10'000);

    // Both read on; the laptop later. Home takes the laptop's place quietly.
    Home.Read(20'000, 2'000);
    Laptop.Read(30'000, 3'000);
    Laptop.Sync(Url);
    TSyncLocal::TApplied applied = Home.Sync(Url);
    EXPECT_EQ(Home.Position(), 30'000);
    EXPECT_TRUE(applied.Offers.empty());
    // Home does not know the laptop read on before it synced: the laptop
    // at 30,000 is what home took, so home is offered nothing.

    // Both read on again; home later this time. Home keeps its own place
    // and is offered the laptop's.
    Laptop.Read(40'000, 4'000);
    Laptop.Sync(Url);
    Home.Read(35'000, 5'000);
    applied = Home.Sync(Url);
    EXPECT_EQ(Home.Position(), 35'000);
    ASSERT_EQ(applied.Offers.size(), 1u);
    EXPECT_EQ(applied.Offers[0].Place.Position, 40'000);
    EXPECT_EQ(applied.Offers[0].Place.DeviceName, QStringLiteral("笔记本"));
    EXPECT_EQ(applied.Offers[0].Place.Chapter, QStringLiteral("第40章"));
    // And the laptop, which did not move since, follows home.
    Laptop.Sync(Url);
    EXPECT_EQ(Laptop.Position(), 35'000);
}

TEST_F(SyncServer, RereadingFromTheStartIsAMoveLikeAnyOther)
{
    BothAt(90'000);
    Home.Read(0, 2'000);
    Home.Sync(Url);
    Laptop.Sync(Url);
    EXPECT_EQ(Laptop.Position(), 0);
}

TEST_F(SyncServer, ABookOnShowIsNotMovedUnderTheReader)
{
    BothAt(10'000);
    Home.Read(20'000, 2'000);
    Home.Sync(Url);
    const TSyncLocal::TApplied applied = Laptop.Sync(Url, Laptop.Id());
    EXPECT_EQ(Laptop.Position(), 10'000);
    ASSERT_EQ(applied.Offers.size(), 1u);
    EXPECT_EQ(applied.Offers[0].Place.Position, 20'000);
    // Declined: the next round offers it again rather than pushing the
    // laptop's older place over it.
    EXPECT_EQ(Laptop.Sync(Url, Laptop.Id()).Offers.size(), 1u);
    Laptop.Sync(Url);
    EXPECT_EQ(Laptop.Position(), 20'000);
}

TEST_F(SyncServer, BookmarksAddedAndDeletedOnBothSides)
{
    Home.SetBookmarks({QStringLiteral("甲"), QStringLiteral("乙")});
    Home.Sync(Url);
    Laptop.Sync(Url);
    ASSERT_EQ(Laptop.Bookmarks(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));

    Home.SetBookmarks({QStringLiteral("甲"), QStringLiteral("丙")});        // 乙 deleted, 丙 added
    Laptop.SetBookmarks({QStringLiteral("乙"), QStringLiteral("丁丁")});    // 甲 deleted, 丁丁 added
    Home.Sync(Url);
    EXPECT_TRUE(Laptop.Sync(Url).BookmarksChanged);
    Home.Sync(Url);
    EXPECT_EQ(Laptop.Bookmarks(), (QStringList{QStringLiteral("丙"), QStringLiteral("丁丁")}));
    EXPECT_EQ(Home.Bookmarks(), (QStringList{QStringLiteral("丙"), QStringLiteral("丁丁")}));

    // A third computer with an old copy of a deleted one does not bring it back.
    TSyncComputer office(QStringLiteral("办公室"), QStringLiteral("a.txt"));
    office.SetBookmarks({QStringLiteral("甲")});
    office.Sync(Url);
    QStringList kept = office.Bookmarks();
    kept.sort();
    EXPECT_EQ(kept, (QStringList{QStringLiteral("丁丁"), QStringLiteral("丙")}));
}

// The bookmark manager saves the list it read when it opened: bookmarks
// that came in meanwhile would count as deleted by the reader.
TEST_F(SyncServer, BookmarksWaitWhileABookmarkDialogIsOpen)
{
    Home.SetBookmarks({QStringLiteral("甲")});
    Home.Sync(Url);
    Laptop.Sync(Url);
    Home.SetBookmarks({QStringLiteral("甲"), QStringLiteral("乙")});
    Home.Sync(Url);
    EXPECT_FALSE(Laptop.Sync(Url, {}, false, nullptr, {}, true).BookmarksChanged);
    EXPECT_EQ(Laptop.Bookmarks(), QStringList{QStringLiteral("甲")});
    Laptop.SetBookmarks({QStringLiteral("甲")}); // the manager saves what it had
    EXPECT_TRUE(Laptop.Sync(Url).BookmarksChanged);
    EXPECT_EQ(Laptop.Bookmarks(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    Home.Sync(Url);
    EXPECT_EQ(Home.Bookmarks(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
}

TEST_F(SyncServer, AWriteThatLosesTheRaceIsMergedAndTriedAgain)
{
    BothAt(10'000);
    Home.Read(20'000, 2'000);
    Laptop.Read(30'000, 3'000);
    bool raced = false;
    TSyncOutcome outcome;
    // Between the laptop's read of the record and its write, home writes.
    Laptop.Sync(Url, {}, false, &outcome, [&](TSyncRound& round) {
        round.BeforeWrite = [&](const QString& file) {
            if (!raced && file.contains(QStringLiteral("/books/"))) {
                raced = true;
                Home.Sync(Url);
            }
        };
    });
    ASSERT_TRUE(raced);
    EXPECT_EQ(Laptop.Error, QString());
    ASSERT_EQ(outcome.Books.size(), 1u);
    // The laptop's later place won, and home's was not lost: it is offered.
    EXPECT_EQ(outcome.Books[0].Merge.Agreed.Place.Position, 30'000);
    ASSERT_TRUE(outcome.Books[0].Merge.Place.Offer.has_value());
    EXPECT_EQ(outcome.Books[0].Merge.Place.Offer->Position, 20'000);
}

TEST_F(SyncServer, AWrongPasswordAMissingFolderAndAServerThatIsGone)
{
    Home.Read(10'000, 1'000);
    const TSyncJob job = Home.Local->Job(Home.Account(Url, QStringLiteral("wrong")), Home.Device);
    TWebDavClient client(job.Account);
    std::atomic<bool> cancel{false};
    TSyncRound round(client, cancel);
    EXPECT_EQ(round.Run(job).Error, QStringLiteral("用户名或密码不对"));

    // Off line: nothing goes, nothing is lost, and it goes later.
    Home.Sync(QStringLiteral("http://127.0.0.1:%1/dav/").arg(LocalHttpServer::unusedPort()));
    EXPECT_FALSE(Home.Error.isEmpty());
    Home.Sync(Server.Url(QStringLiteral("dav/新文件夹")));
    EXPECT_EQ(Home.Error, QString());
    EXPECT_TRUE(QFile::exists(Server.Path(QStringLiteral("dav/新文件夹/mozhou-reader/bookmarks.json"))));
    Laptop.Read(0, 500);
    Laptop.Sync(Server.Url(QStringLiteral("dav/新文件夹")));
    EXPECT_EQ(Laptop.Position(), 10'000);
}
