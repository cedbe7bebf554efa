/*
 * Tests the banner widget, which loads the advertisement list and shows its pictures one at a
 * time. Each test serves a configuration through the fixture's local server, sets the address with
 * SetAdUrl and calls Execute. Execute loads on a worker when MultThread is set and in the calling
 * thread otherwise. A timer running at the ad interval then steps Position through the entries.
 * The shell open handler is replaced, so a click records its target instead of launching anything.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

#include "arx/net/Arxadimagedates.h"
#include "arx/net/widgets/Arxadimage.h"
#include "platform/widgets/Shell.h"
#include "tests/arx/net/AdSite.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MouseClick.h"
#include "tests/support/WaitFor.h"

namespace {

class AdImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opened targets are collected in opened. TearDown restores the default with an empty
        // function, so later tests do not write into a destroyed fixture.
        platform::setShellOpenHandler([this](const QString& target) { opened << target; });
        // The owner is shown first so that its child banner can become visible once a picture
        // arrives.
        owner.resize(300, 120);
        owner.show();
        // The fixture never deletes this raw pointer. One test deletes it itself and watches it
        // with a QPointer.
        banner = new TArxAdImage(&owner);
        server.reply("/red.jpg", 200, EncodedPicture("JPEG", 20, 10, Qt::red));
        server.reply("/blue.png", 200, EncodedPicture("PNG", 20, 10, Qt::blue));
    }
    void TearDown() override { platform::setShellOpenHandler({}); }

    void Serve(const QByteArray& config)
    {
        server.reply("/ad_cfg.php", 200, config);
        banner->SetAdUrl(server.url("/ad_cfg.php?id=page_turn"));
    }
    QByteArray TwoAds() const
    {
        return AdConfig({{server.url("/red.jpg"), "JPG", "http://red.example.com/"},
                         {server.url("/blue.png"), "png", "https://blue.example.com/"}});
    }
    // The point (10, 10) lies inside the 220 by 60 banner.
    void Click() { LeftClick(banner, QPointF(10, 10)); }
    int ConfigRequests() const
    {
        int count = 0;
        for (const HttpSeen& seen : server.requests()) {
            // Only configuration requests are counted, matched by path prefix so the query does
            // not matter; picture fetches do not affect the reload checks.
            count += seen.target.starts_with("/ad_cfg.php");
        }
        return count;
    }

    LocalHttpServer server;
    QWidget owner;
    TArxAdImage* banner = nullptr;
    QStringList opened;
};

TEST_F(AdImageTest, IsAHiddenHandCursorBannerUntilItsFirstPicture)
{
    // Defaults: 220 by 60, a hand cursor, hidden, a 10000 ms interval, worker loading and
    // proportional drawing on, and Position -1 before any entry is shown.
    EXPECT_EQ(banner->size(), QSize(220, 60));
    EXPECT_EQ(banner->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(banner->GetAdInterval(), 10000);
    EXPECT_TRUE(banner->MultThread);
    EXPECT_TRUE(banner->Proportional);
    EXPECT_EQ(banner->Position(), -1);
}

TEST_F(AdImageTest, ShowsThePicturesInTurnAndAClickOpensTheShownOnesPage)
{
    Serve(TwoAds());
    // At 150 ms each turn comes well within WaitFor's default wait.
    banner->SetAdInterval(150);
    banner->Execute();
    // Loading is set inside Execute before it returns, so it reads true while the worker is still
    // running.
    EXPECT_TRUE(banner->Loading()) << "marked before the worker runs";
    ASSERT_TRUE(WaitFor([&] { return banner->isVisible(); }, 5000));
    EXPECT_FALSE(banner->Loading());
    EXPECT_EQ(banner->Position(), 0);
    EXPECT_EQ(banner->Picture().size(), QSize(20, 10));
    Click();

    ASSERT_TRUE(WaitFor([&] { return banner->Position() == 1; }));
    // Entry 1 is PNG data, which the list does not decode. Its turn clears the picture, but a
    // click still opens its link.
    EXPECT_TRUE(banner->Picture().isNull()) << "entry 1 has no picture: its turn empties the banner";
    Click();
    ASSERT_TRUE(WaitFor([&] { return banner->Position() == 0; }));
    EXPECT_FALSE(banner->Picture().isNull());

    // Links open in click order. One configuration request shows that rotating does not reload.
    EXPECT_EQ(opened, QStringList({"http://red.example.com/", "https://blue.example.com/"}));
    EXPECT_EQ(ConfigRequests(), 1);
}

TEST_F(AdImageTest, LinksThatAreNoWebAddressAreNeverOpened)
{
    // None of these is an http or https address, the empty string included.
    const QString hostile[] = {"file:///etc/passwd", "/usr/bin/xterm", "xterm -e sh", "javascript:alert(1)",
                               "smb://host/share", ""};
    QList<AdEntry> entries;
    for (const QString& link : hostile) {
        entries.append({server.url("/red.jpg"), "jpg", link});
    }
    Serve(AdConfig(entries));
    // Loading in the calling thread with a 20 ms interval lets the loop wait for each Position in
    // turn.
    banner->MultThread = false;
    banner->SetAdInterval(20);
    banner->Execute();
    for (int i = 0; i < int(std::size(hostile)); ++i) {
        // Each link is clicked while its own entry is shown.
        ASSERT_TRUE(WaitFor([&] { return banner->Position() == i; }, 3000)) << i;
        Click();
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

TEST_F(AdImageTest, WithoutAWorkerExecuteReturnsWithEverythingLoaded)
{
    Serve(TwoAds());
    banner->MultThread = false;
    // Without a worker, Execute returns only after the configuration and both pictures are
    // fetched, which makes three requests.
    banner->Execute();
    EXPECT_TRUE(banner->Loaded());
    EXPECT_FALSE(banner->Loading());
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_FALSE(banner->isVisible()) << "the first picture waits for the first tick";
    EXPECT_TRUE(WaitFor([&] { return banner->isVisible(); }));
}

TEST_F(AdImageTest, WithoutNetworkOrWithARefusedDocumentTheBannerStaysHidden)
{
    // The flag value in capitals makes the list refuse this document even though the server
    // answers it.
    const QByteArray refused = AdConfig({{server.url("/red.jpg"), "jpg"}}, {}, "flag=QVAD");
    for (bool network : {false, true}) {
        // Each pass builds a new banner, so the second case inherits nothing from the first.
        auto quiet = std::make_unique<TArxAdImage>(&owner);
        quiet->SetAdUrl(network ? server.url("/ad_cfg.php")
                                : QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort()));
        server.reply("/ad_cfg.php", 200, refused);
        quiet->Execute();
        ASSERT_TRUE(WaitFor([&] { return !quiet->Loading(); }));
        // The extra 1300 ms gives any late tick or worker a chance to show the banner before
        // visibility is checked.
        WaitFor([] { return false; }, 1300);
        EXPECT_FALSE(quiet->isVisible());
        EXPECT_FALSE(quiet->Loaded());
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AdImageTest, ASecondExecuteWhileLoadingStartsNoSecondLoad)
{
    // The reply is held for 300 ms, so the second Execute arrives while the first load is still
    // pending.
    server.reply("/ad_cfg.php", {.body = TwoAds(), .delay = std::chrono::milliseconds(300)});
    banner->SetAdUrl(server.url("/ad_cfg.php"));
    banner->Execute();
    banner->Execute();
    ASSERT_TRUE(WaitFor([&] { return banner->Loaded() && !banner->Loading(); }));
    // One configuration request shows the second Execute was ignored.
    EXPECT_EQ(ConfigRequests(), 1);
}

TEST_F(AdImageTest, AReloadReplacesTheListOnlyOnceItHasEntries)
{
    Serve(TwoAds());
    banner->MultThread = false;
    banner->SetAdInterval(20);
    banner->Execute();
    ASSERT_TRUE(WaitFor([&] { return banner->isVisible(); }));
    const TArxAdImageDates* first = banner->Dates();

    // A document flagged "none" is refused, so this reload yields no entries.
    Serve(AdConfig({}, {}, "flag=none"));
    banner->Execute();
    WaitFor([] { return false; }, 1200);
    // The Dates pointer is compared by identity: a refused reload keeps the same list object.
    EXPECT_EQ(banner->Dates(), first) << "a failed reload keeps the rotation going";

    Serve(AdConfig({{server.url("/red.jpg"), "jpg", "http://new.example.com/"}}));
    banner->Execute();
    // A reload that yields an entry swaps in a new list, and the next click opens its link.
    ASSERT_TRUE(WaitFor([&] { return banner->Dates() != first; }));
    EXPECT_EQ(banner->Dates()->GetCount(), 1);
    ASSERT_TRUE(WaitFor([&] { return banner->Position() == 0; }));
    Click();
    EXPECT_EQ(opened.value(0), "http://new.example.com/");
}

// With Proportional on, a 440 by 60 picture is scaled by 220 / 440 = 0.5 to 220 by 30. So (219,
// 29) is red and row 31 is not. A 20 by 10 picture is drawn at its own size from the top-left.
TEST_F(AdImageTest, ProportionalDrawingShrinksLargePicturesAndLeavesSmallOnesAlone)
{
    server.reply("/wide.bmp", 200, EncodedPicture("BMP", 440, 60, Qt::red));
    server.reply("/small.bmp", 200, EncodedPicture("BMP", 20, 10, Qt::red));
    Serve(AdConfig({{server.url("/wide.bmp"), "bmp"}, {server.url("/small.bmp"), "bmp"}}));
    banner->MultThread = false;
    banner->SetAdInterval(20);
    banner->Execute();
    // Each check grabs a fresh rendering of the banner, so the colour shows what is drawn at that
    // moment.
    const auto redAt = [&](int x, int y) { return banner->grab().toImage().pixelColor(x, y) == QColor(Qt::red); };

    ASSERT_TRUE(WaitFor([&] { return banner->Position() == 0; }));
    EXPECT_TRUE(redAt(219, 29)) << "440 by 60 is drawn 220 by 30";
    EXPECT_FALSE(redAt(10, 31));

    ASSERT_TRUE(WaitFor([&] { return banner->Position() == 1; }));
    EXPECT_TRUE(redAt(19, 9)) << "20 by 10 from the top-left corner, not stretched";
    EXPECT_FALSE(redAt(21, 9));
    EXPECT_FALSE(redAt(10, 11));
}

TEST_F(AdImageTest, DestroyingTheBannerDuringASlowLoadIsSafe)
{
    server.hang("/slow.jpg");
    Serve(AdConfig({{server.url("/slow.jpg"), "jpg"}, {server.url("/red.jpg"), "jpg"}}));
    QPointer<TArxAdImage> watched = banner;
    banner->Execute();
    // Two requests mean the configuration and the hanging first picture.
    ASSERT_TRUE(WaitFor([&] { return server.requests().size() == 2; }));
    delete banner;
    EXPECT_TRUE(watched.isNull());
    // The cancelled load ends on its own and must touch nothing of the
    // banner; the sanitizer build sees it if it does.
    WaitFor([] { return false; }, 1500);
    // Only two requests: the second picture, which would be the third request, is never fetched.
    EXPECT_EQ(server.requests().size(), 2u) << "the rest of the load is skipped";
}

} // namespace
