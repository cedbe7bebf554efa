/*
 * Checks the Help tab's buttons, the periodic online probe that starts the banner and the update
 * check, and closing the window while requests are still pending. Opening addresses in the shell
 * is redirected into `opened`, so the tests can check what would have been launched. `site`
 * records requests and serves prepared replies, and the probe timer is shortened so that a probe
 * runs within the wait.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "arx/net/widgets/Arxadimage.h"
#include "platform/widgets/Shell.h"
#include "reader/AboutFormFM.h"
#include "reader/ProductConstants.h"
#include "tests/arx/net/AdSite.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/support/UnansweredPort.h"

namespace {

class MainFormServicesTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // Records every address the form would open in the shell instead of launching it.
        platform::setShellOpenHandler([this](const QString& target) { opened << target; });
    }
    void TearDown() override
    {
        MainFormTest::TearDown();
        // Clears the handler so it does not outlive the test.
        platform::setShellOpenHandler({});
    }

    // The five-second probe, sped up.
    void ProbeOften() { ui().AdTimer->setInterval(20); }

    // Compares each recorded request's full target, including its query, with `address`.
    bool SiteSaw(const QString& address) const
    {
        for (const HttpSeen& seen : site.requests()) {
            if (QString::fromStdString(seen.target) == address) {
                return true;
            }
        }
        return false;
    }

    QStringList opened;
};

TEST_F(MainFormServicesTest, TheHelpTabOpensTheSiteTheForumAndTheAboutBox)
{
    // QPointer becomes null once the dialog is deleted, which is how destruction after closing is
    // detected.
    QPointer<QDialog> shown;
    QWidget* owner = nullptr;
    bool about = false;
    platform::setModalHook([&](QDialog* dialog) {
        shown = dialog;
        owner = dialog->parentWidget();
        about = qobject_cast<TAboutForm*>(dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    ui().btnGoHomePage->click();
    ui().btnGoBbs->click();
    ui().btnAbout->click();

    EXPECT_EQ(opened, QStringList({SiteUrl, BbsUrl}));
    EXPECT_TRUE(about);
    EXPECT_EQ(owner, form.get());
    EXPECT_TRUE(shown.isNull()) << "destroyed once closed";
}

TEST_F(MainFormServicesTest, OnceTheSiteAnswersTheBannerAndTheUpdateCheckStartOnce)
{
    site.reply("/ad/ad_cfg.php", 200,
               AdConfig({{SiteUrl + "ad/1.jpg", "jpg", SiteUrl + "go/1"}, {SiteUrl + "ad/2.jpg", "jpg", SiteUrl + "go/2"}}));
    site.reply("/ad/1.jpg", 200, EncodedPicture("JPEG", 200, 50, Qt::red));
    site.reply("/ad/2.jpg", 200, EncodedPicture("JPEG", 200, 50, Qt::blue));
    site.reply("/ver.php", 200, "1");
    TArxAdImage* banner = ui().ArxAdImage1;
    EXPECT_FALSE(banner->isVisible());
    ProbeOften();

    // Waits for both the banner and the update question, which arrive independently.
    ASSERT_TRUE(WaitFor([&] { return banner->isVisible() && !boxes.isEmpty(); }, 5000));
    // The probe timer stops after the first successful probe.
    EXPECT_FALSE(ui().AdTimer->isActive()) << "online for good";
    EXPECT_EQ(banner->AdUrl(), AdConfigUrl);
    EXPECT_EQ(banner->Position(), 0);
    EXPECT_EQ(banner->Picture().size(), QSize(200, 50));
    EXPECT_TRUE(SiteSaw(AdConfigUrl));
    EXPECT_TRUE(SiteSaw(UpdateUrl + "?id=page_turn&&ver=2011-06-18"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "有新版本软件是否查看？");
    EXPECT_EQ(boxes[0].caption, "询问");
    EXPECT_EQ(opened, QStringList{UpdateGotoUrl}) << "answered OK";

    // A condition that is never true turns WaitFor into a plain wait of the given milliseconds.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(boxes.size(), 1) << "asked once per run";
}

TEST_F(MainFormServicesTest, WhileTheSiteCannotBeReachedTheWindowStaysQuietAndKeepsProbing)
{
    // A proxy on an unused port makes every request fail before it reaches `site`.
    const ScopedHttpProxy nowhere(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort()));
    site.reply("/ver.php", 200, "1");
    ProbeOften();
    WaitFor([] { return false; }, 1000);
    EXPECT_TRUE(ui().AdTimer->isActive());
    EXPECT_FALSE(ui().ArxAdImage1->isVisible());
    EXPECT_TRUE(site.requests().empty());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainFormServicesTest, ClosingTheWindowDuringASlowProbeNeitherWaitsNorCrashes)
{
    UnansweredPort slow;
    // Requests go through a port that never answers, so the probe stays in flight while the form
    // is destroyed.
    const ScopedHttpProxy throughSlow(QStringLiteral("http://127.0.0.1:%1/").arg(slow.port()));
    ProbeOften();
    WaitFor([] { return false; }, 200);
    QElapsedTimer clock;
    clock.start();
    form.reset();
    EXPECT_LT(clock.elapsed(), 2000) << "the probe takes 5 s; closing must not wait for it";
    // The probe ends meanwhile and writes only into what it shares.
    WaitFor([] { return false; }, 5500);
}

TEST_F(MainFormServicesTest, ClosingTheWindowDuringASlowBannerLoadIsSafe)
{
    site.hang("/ad/ad_cfg.php");
    ProbeOften();
    // Waiting until the config request has arrived makes sure the banner load is pending when the
    // form goes away.
    ASSERT_TRUE(WaitFor([&] { return SiteSaw(AdConfigUrl); }, 5000));
    form.reset();
    WaitFor([] { return false; }, 1500);
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace
