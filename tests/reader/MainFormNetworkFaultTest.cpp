#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "download/Bookdownload.h"
#include "download/widgets/BookDownloadFormFM.h"
#include "reader/ProductConstants.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/support/FaultyHttpServer.h"

namespace {

// Far below the client's 30 s time-out: what ends within it was cancelled,
// not left to run out.
constexpr int kPromptlyMs = 10'000;

// Runs the event loop for ms with a timer ticking every few milliseconds;
// the longest time between two ticks. A window whose thread waits on the
// network shows it here as a pause of the whole span.
qint64 LongestPause(int ms)
{
    QTimer ticker;
    ticker.setInterval(10);
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
    });
    sinceTick.start();
    ticker.start();
    WaitFor([] { return false; }, ms);
    return std::max(longest, sinceTick.elapsed());
}

bool Saw(const FaultyHttpServer& server, const QString& address)
{
    for (const std::string& target : server.targets()) {
        if (QString::fromStdString(target).startsWith(address)) {
            return true;
        }
    }
    return false;
}

TEST_F(MainFormTest, WhileTheMakersSiteAndTheNovelSiteHangTheWindowWorksAndClosesAtOnce)
{
    FaultyHttpServer faulty;
    faulty.route("/ad/ad_cfg.php", {.fault = HttpFault::DribbleBody});
    faulty.route("/ver.php", {.fault = HttpFault::Silent});
    faulty.route("/modules/article/search.php", {.fault = HttpFault::DribbleAll});
    const ScopedHttpProxy throughFaulty(faulty.url("/"));
    ui().AdTimer->setInterval(20);
    ASSERT_TRUE(WaitFor([&] { return Saw(faulty, AdConfigUrl) && Saw(faulty, UpdateUrl); }, 5000));

    qint64 pauseWhileSearching = -1;
    QString busyHint;
    QElapsedTimer closing;
    platform::setModalHook([&](QDialog* dialog) {
        auto* search = qobject_cast<TBookDownloadForm*>(dialog);
        search->show();
        search->edtSearchKey->setText(QStringLiteral("明月"));
        search->btnSearch->click();
        if (WaitFor([&] { return Saw(faulty, SearchNameUrl); }, 5000)) {
            pauseWhileSearching = LongestPause(1500);
        }
        busyHint = search->lblHint->text();
        // The dialog is destroyed as this returns, its search still hanging.
        closing.start();
        return int(QDialog::Rejected);
    });
    ui().btnDownloadBook->click();
    const qint64 dialogClosedMs = closing.elapsed();
    EXPECT_GE(pauseWhileSearching, 0) << "the search never reached the site";
    EXPECT_LT(pauseWhileSearching, 1000) << "the window stood still while the search hung";
    EXPECT_EQ(busyHint, QStringLiteral("正在搜索…"));
    EXPECT_LT(dialogClosedMs, kPromptlyMs) << "closing the search waited for its time-out";

    EXPECT_LT(LongestPause(1000), 1000) << "the banner and the update check hold up the window";
    EXPECT_GE(faulty.openConnections(), 2) << "the banner and the update check still wait";

    closing.restart();
    form.reset();
    EXPECT_LT(closing.elapsed(), 2000) << "closing waits for the network";
    EXPECT_TRUE(WaitFor([&] { return faulty.openConnections() == 0; }, kPromptlyMs))
        << faulty.openConnections() << " requests outlive the window";
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace
