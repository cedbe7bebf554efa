/*
 * Checks the network probes against a local HTTP server. CheckNetPass and CheckInternetConnection
 * must agree, and they report only whether a TCP connection to the URL's host and port succeeds.
 * IsWebAddress decides which strings may be opened as web pages.
 */
#include <gtest/gtest.h>

#include "arx/Arxbase.h"
#include "tests/support/LocalHttpServer.h"

namespace {

TEST(NetCheck, TrueExactlyWhenTheHostAcceptsAConnection)
{
    LocalHttpServer server;
    const QString open = QString::number(server.port());
    const QString closed = QString::number(LocalHttpServer::unusedPort());
    const struct {
        QString url;
        bool answers;
    } cases[] = {
        {"http://127.0.0.1:" + open + "/", true},
        {"https://127.0.0.1:" + open + "/ver.php?id=1", true}, // only the connection counts
        {"127.0.0.1:" + open, true},
        {"http://127.0.0.1:" + closed + "/", false},
        {"ftp://127.0.0.1:" + open + "/", false},
        {"http:///nohost", false},
        {"", false},
    };
    // An https URL on the plain server still passes, and a host:port with no scheme is accepted.
    // An ftp URL, an empty URL and one with no host all fail.
    for (const auto& c : cases) {
        EXPECT_EQ(arx::CheckNetPass(c.url), c.answers) << c.url.toStdString();
        EXPECT_EQ(arx::CheckInternetConnection(c.url), c.answers) << c.url.toStdString();
    }
}

TEST(NetCheck, BehindAProxyTheProxyMustAnswer)
{
    LocalHttpServer proxy;
    const QString site = QStringLiteral("http://www.mozhou.example.com/");
    {
        const ScopedHttpProxy through(proxy);
        EXPECT_TRUE(arx::CheckNetPass(site)) << "the site's name is never looked up";
    }
    {
        // A proxy that nobody listens on fails the check, even though the site itself is never
        // contacted.
        const ScopedHttpProxy through(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort()));
        EXPECT_FALSE(arx::CheckNetPass(site));
        // The tests exempt 127.0.0.1 from every proxy, and so does the check.
        EXPECT_TRUE(arx::CheckNetPass(proxy.url("/")));
    }
}

TEST(NetCheck, OnlyWebAddressesMayBeOpened)
{
    const struct {
        QString url;
        bool web;
    } cases[] = {
        {"http://dushu.example.com/modules/article/txtarticle.php?id=3456", true},
        {"HTTPS://127.0.0.1:8080/a", true},
        {"http://", false},
        {"http://dushu.example.com/modules/article/txtarticle.php?id=", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/home/user/book.txt", false},
        {"mailto:someone@example.com", false},
        {"http://a b.example.com/", false},
        {"http://dushu.example.com/\n--help", false},
    };
    // Only http and https, in any case and with a host, pass. A blank in the host or a line break
    // in the path rejects the string, while an empty query value is fine.
    for (const auto& c : cases) {
        EXPECT_EQ(arx::IsWebAddress(c.url), c.web) << c.url.toStdString();
    }
}

} // namespace
