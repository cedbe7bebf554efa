/*
 * Tests TWebPage: how it decodes fetched bytes, what it shows for good, empty and unreachable
 * addresses, and which clicked links reach the shell. It also checks that deleting a page with a
 * request still open does not hold up later requests. For each test the fixture sends shell opens
 * into the opened list and clears the handler in TearDown. Show navigates and waits for the first
 * Navigated signal, which says whether a page was shown.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/WebPage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

namespace {

const QString kNews = QStringLiteral("墨舟新版发布");

class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Captures targets instead of launching a browser. Capturing this is valid only because
        // TearDown clears the handler before the fixture is destroyed.
        platform::setShellOpenHandler([this](const QString& target) { opened << target; });
    }
    void TearDown() override { platform::setShellOpenHandler({}); }

    // Navigates and waits for the outcome; whether a page was shown.
    bool Show(const QString& url)
    {
        QList<bool> outcomes;
        // Connected only for this navigation and disconnected afterwards, so an outcome left over
        // from an earlier navigation is never counted.
        const auto connection
            = QObject::connect(&page, &TWebPage::Navigated, [&](bool shown) { outcomes << shown; });
        page.Navigate(url);
        EXPECT_TRUE(WaitFor([&] { return !outcomes.isEmpty(); }, 5000));
        QObject::disconnect(connection);
        // A timeout yields false, and only the first outcome counts.
        return !outcomes.isEmpty() && outcomes.first();
    }

    LocalHttpServer server;
    TWebPage page;
    QStringList opened;
};

} // namespace

TEST(WebPageDecoding, NamesTheEncodingByMarkElseUtf8ElseCodePage936)
{
    const QByteArray html = "<p>" + kNews.toUtf8() + "</p>";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The same text as plain UTF-8, as UTF-8 behind a byte order mark, and in the platform's ANSI
    // encoding; each must decode to one identical string.
    const QList<Case> cases = {
        {"utf-8", html},
        {"utf-8 with mark", "\xEF\xBB\xBF" + html},
        {"code page 936", "<p>" + platform::encodeAnsi(kNews) + "</p>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TWebPage::DecodePage(c.bytes), "<p>" + kNews + "</p>") << c.name;
    }
}

TEST_F(WebPageTest, ShowsTheFetchedPageAndNothingForEmptyOrUnreachableAddresses)
{
    server.reply("/news.html", {.body = "<html><body><h1>" + platform::encodeAnsi(kNews) + "</h1></body></html>",
                                .contentType = "text/html"});
    EXPECT_TRUE(Show(server.url("/news.html")));
    EXPECT_EQ(page.toPlainText(), kNews);

    EXPECT_FALSE(Show(QString()));
    EXPECT_TRUE(page.toPlainText().isEmpty());
    // Nothing listens on unusedPort, so the fetch fails and the page stays empty.
    EXPECT_FALSE(Show(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort())));
    EXPECT_TRUE(page.toPlainText().isEmpty());
}

TEST_F(WebPageTest, OnlyWebLinksGoToTheBrowserAndNoLocalFileIsRead)
{
    server.reply("/dir/news.html", {.body = "<a href='more.html'>more</a><img src='file:///etc/hostname'>",
                                    .contentType = "text/html"});
    ASSERT_TRUE(Show(server.url("/dir/news.html")));
    // The image points at a local file, and loadResource must return no data for a file: URL.
    EXPECT_FALSE(page.loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hostname")).isValid());

    // The relative link resolves against the page's address to /dir/more.html. The file: and
    // javascript: links are dropped, so exactly two targets reach the handler.
    emit page.anchorClicked(QUrl("more.html"));
    emit page.anchorClicked(QUrl("https://example.com/a"));
    emit page.anchorClicked(QUrl("file:///etc/passwd"));
    emit page.anchorClicked(QUrl("javascript:alert(1)"));
    EXPECT_EQ(opened, (QStringList{server.url("/dir/more.html"), "https://example.com/a"}));
}

TEST_F(WebPageTest, APageClosedWhileItsRequestHangsGoesAtOnce)
{
    server.hang("/never");
    // Deleted while the server holds the request open. The next Show proves the abandoned request
    // does not block a new one.
    auto* hanging = new TWebPage;
    hanging->Navigate(server.url("/never"));
    delete hanging;
    // A later page on the same server is not held up by the one abandoned.
    server.reply("/news.html", 200, "<p>ok</p>");
    EXPECT_TRUE(Show(server.url("/news.html")));
}
