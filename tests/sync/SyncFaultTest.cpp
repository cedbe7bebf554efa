/*
 * Tests that a round against a broken server ends soon with a reason the user can read, and loses
 * nothing. Local places and bookmarks that failed to go out reach another computer after the next
 * working round. They also check that a book record the round cannot parse is rewritten, that a
 * bookmark list it cannot parse costs no bookmarks, and that a record in a later format is left
 * untouched. `ScriptedHttpServer` answers each request from a handler. `TDavServer` is the working
 * server.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "tests/support/DavServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/sync/SyncComputer.h"

namespace {

using Scripted = ScriptedHttpServer;

// A listing that names no files, so the round finds nothing on the server and goes on to write.
const std::string kEmptyListing = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"></D:multistatus>";

// A server that lists no books and answers every write with `put`.
Scripted::Handler WritesGet(Scripted::Response put)
{
    // `put` is captured by value, so the handler can outlive the argument. Requests other than
    // listing and upload get 404.
    return [put](const Scripted::Request& request) {
        if (request.method == "PROPFIND") {
            return Scripted::reply(207, kEmptyListing);
        }
        if (request.method == "PUT") {
            return put;
        }
        return Scripted::reply(404);
    };
}

} // namespace

// Each case starts from a fresh computer that has read to 10,000 and holds one bookmark. It checks
// the time and reason against the faulty server, then the recovery through the real server.
TEST(SyncFaults, EachServerFaultEndsTheRoundWithItsReasonAndLosesNothing)
{
    struct Case {
        const char* what;
        Scripted::Handler handler;
        QString reason;
    };
    const Case cases[] = {
        {"a full server", WritesGet(Scripted::reply(507)), QStringLiteral("服务器空间已满")},
        {"dies during an upload", WritesGet({Scripted::Action::Close, {}}), QStringLiteral("无法访问")},
        {"hangs", [](const Scripted::Request&) { return Scripted::Response{Scripted::Action::Hang, {}}; },
         QStringLiteral("服务器没有及时回答")},
        {"answers garbage to a listing",
         [](const Scripted::Request&) { return Scripted::reply(207, "<html>欢迎</html>"); },
         QStringLiteral("服务器的回答无法识别")},
        {"an error page for a folder", [](const Scripted::Request&) { return Scripted::reply(500, "oops"); },
         QStringLiteral("服务器出错（500）")},
    };
    // One real server is shared by every case, so its sync folder is removed at the end of each
    // pass to keep cases from seeing each other's records.
    TDavServer real;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSyncComputer home(QStringLiteral("书房"), QStringLiteral("b.txt"));
        home.Read(10'000, 1'000);
        home.SetBookmarks({QStringLiteral("甲")});
        Scripted server(c.handler);
        QElapsedTimer clock;
        clock.start();
        home.Sync(server.url("/dav/"));
        EXPECT_LT(clock.elapsed(), 10'000);
        // Matched by `contains`, so the message may say more than the reason itself.
        EXPECT_TRUE(home.Error.contains(c.reason)) << home.Error.toStdString();
        // What failed to go out goes with the next round that works.
        home.Sync(real.Url());
        EXPECT_EQ(home.Error, QString());
        TSyncComputer laptop(QStringLiteral("笔记本"), QStringLiteral("c.txt"));
        // The laptop's place is at 0 and earlier (500 against 1,000), with no agreed state yet, so
        // it takes home's place.
        laptop.Read(0, 500);
        laptop.Sync(real.Url());
        EXPECT_EQ(laptop.Position(), 10'000);
        EXPECT_EQ(laptop.Bookmarks(), QStringList{QStringLiteral("甲")});
        QDir(real.Path(QStringLiteral("dav/mozhou-reader"))).removeRecursively();
    }
}

TEST(SyncFaults, AnUnreadableRecordIsReplacedAndOneOfALaterReleaseLeftAlone)
{
    TDavServer real;
    TSyncComputer home(QStringLiteral("书房"), QStringLiteral("b.txt"));
    home.Read(10'000, 1'000);
    home.Sync(real.Url());
    // The record path comes from the book's identity key, the same on every computer that has the
    // same content.
    const QString key = TSyncBook::Key(home.Library->Entry(home.Id())->Identity);
    const QString record = real.Path(QStringLiteral("dav/mozhou-reader/books/%1.json").arg(key));
    auto put = [&](const QByteArray& bytes) {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    auto read = [&] {
        QFile file(record);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };

    // Bytes that cannot be parsed stand in the server's record; the next round must replace them
    // rather than fail.
    put("\x00\xff garbage");
    home.Read(20'000, 2'000);
    home.Sync(real.Url());
    EXPECT_EQ(home.Error, QString());
    EXPECT_EQ(syncrecord::ReadBook(read())->Place.Position, 20'000);

    // Unreadable bookmarks on the server take nobody's bookmarks away.
    home.SetBookmarks({QStringLiteral("甲"), QStringLiteral("乙")});
    home.Sync(real.Url());
    QFile marks(real.Path(QStringLiteral("dav/mozhou-reader/bookmarks.json")));
    ASSERT_TRUE(marks.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A title given as a number makes the server's bookmark list unreadable; afterwards all three
    // local bookmarks survive, and the server holds three live ones.
    marks.write("{\"format\": 1, \"bookmarks\": [{\"title\": 5}]}");
    marks.close();
    home.SetBookmarks({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    home.Sync(real.Url());
    EXPECT_EQ(home.Error, QString());
    EXPECT_EQ(home.Bookmarks(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    ASSERT_TRUE(marks.open(QIODevice::ReadOnly));
    EXPECT_EQ(syncrecord::ReadBookmarks(marks.readAll())->Live.size(), 3u);
    marks.close();

    // A record claiming a later format: the round leaves it exactly as it was, but the new place
    // is still kept locally.
    const QByteArray later = "{\"format\": 7, \"something\": \"new\"}";
    put(later);
    home.Read(30'000, 3'000);
    home.Sync(real.Url());
    EXPECT_EQ(read(), later);
    EXPECT_EQ(home.Position(), 30'000);
}
