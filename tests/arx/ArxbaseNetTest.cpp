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
    for (const auto& c : cases) {
        EXPECT_EQ(arx::CheckNetPass(c.url), c.answers) << c.url.toStdString();
        EXPECT_EQ(arx::CheckInternetConnection(c.url), c.answers) << c.url.toStdString();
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
    for (const auto& c : cases) {
        EXPECT_EQ(arx::IsWebAddress(c.url), c.web) << c.url.toStdString();
    }
}

} // namespace
