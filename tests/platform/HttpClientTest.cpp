/*
 * Runs THttpClient against a LocalHttpServer on the loopback address, which answers each path with
 * a set body, status, delay, chunked transfer, redirect or silence, and records each request it
 * receives. The fixture gives every test a new server and client, and FailureOf turns an expected
 * THttpError into a value. Failures with no HTTP status carry status 0: timeouts, oversized
 * bodies, bad addresses.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/HttpClient.h"
#include "platform/MarkedText.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
protected:
    // The error Get throws for path; fails the test when it succeeds.
    THttpError FailureOf(const QString& url)
    {
        try {
            client.Get(url);
        } catch (const THttpError& e) {
            return e;
        }
        ADD_FAILURE() << "no error for " << url.toStdString();
        // Status -1 matches no expected status, so the caller's checks fail as well.
        return THttpError({}, -1);
    }

    LocalHttpServer server;
    THttpClient client;
};

TEST_F(HttpClientTest, ReturnsTheBodyOfASuccessfulAnswer)
{
    QByteArray binary;
    for (int i = 0; i < 256; ++i) {
        binary += static_cast<char>(i);
    }
    // Every byte value, zero included, repeated 300 times: 76,800 bytes that text handling or a
    // cut at a zero byte would change.
    binary = binary.repeated(300);
    server.reply("/binary", {.body = binary, .contentType = "application/octet-stream"});
    server.reply("/chunked", {.body = binary, .chunked = true});
    // A 204 answer has no body; Get must return it empty rather than throw.
    server.reply("/empty", 204);

    EXPECT_EQ(client.Get(server.url("/binary")), binary);
    EXPECT_EQ(client.Get(server.url("/chunked")), binary);
    EXPECT_TRUE(client.Get(server.url("/empty")).isEmpty());
    ASSERT_FALSE(server.requests().empty());
    // The server records each request's User-Agent header.
    EXPECT_TRUE(server.requests().front().userAgent.starts_with("MozhouReader/"));
}

TEST_F(HttpClientTest, TextIsDecodedByItsMarkOrElseAsCodePage936)
{
    const QString text = QStringLiteral("第一行\r\n第二行");
    const struct {
        const char* path;
        platform::TextEncoding encoding;
    } cases[] = {
        {"/gbk", platform::TextEncoding::Ansi},
        {"/utf8", platform::TextEncoding::Utf8},
        {"/utf16le", platform::TextEncoding::Utf16LE},
        {"/utf16be", platform::TextEncoding::Utf16BE},
    };
    for (const auto& c : cases) {
        // The same text is served in each encoding; GetText must recover it by the mark or, for
        // Ansi, by the code page 936 fallback.
        server.reply(c.path, 200, platform::encodeMarkedText(text, c.encoding));
        EXPECT_EQ(client.GetText(server.url(c.path)), text) << c.path;
    }
    // The CRLF in the text splits into two lines with no trailing '\r'.
    EXPECT_EQ(platform::splitLines(client.GetText(server.url("/gbk"))), QStringList({"第一行", "第二行"}));
}

TEST_F(HttpClientTest, EveryOtherAnswerThrowsWithItsStatus)
{
    server.reply("/target", 200, "must not be fetched");
    server.reply("/missing", 404, "not here");
    server.reply("/broken", 500);
    server.redirect("/moved", server.url("/target").toStdString());
    server.redirect("/gone", server.url("/target").toStdString(), 301);
    const struct {
        const char* path;
        int status;
    } cases[] = {{"/missing", 404}, {"/broken", 500}, {"/moved", 302}, {"/gone", 301}, {"/unknown", 404}};
    for (const auto& c : cases) {
        const THttpError error = FailureOf(server.url(c.path));
        EXPECT_EQ(error.Status(), c.status) << c.path;
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(server.url(c.path))) << error.what();
    }
    // No request reached /target, so 3xx answers come back as errors and are not followed.
    for (const HttpSeen& seen : server.requests()) {
        EXPECT_NE(seen.target, "/target") << "a redirect was followed";
    }
}

TEST_F(HttpClientTest, AServerThatNeverAnswersIsLeftAtTheTimeOut)
{
    // /late answers after 200 ms, within the 1 s limit; /never must fail with status 0 well before
    // 5 s.
    client.TimeoutMs = 1000;
    server.hang("/never");
    server.reply("/late", {.body = "late", .delay = 200ms});

    EXPECT_EQ(client.Get(server.url("/late")), "late");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(FailureOf(server.url("/never")).Status(), 0);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(HttpClientTest, ABodyBeyondTheLimitFailsTheRequest)
{
    client.MaxBodySize = 1000;
    const QByteArray exact(1000, 'x');
    const QByteArray over(1001, 'x');
    server.reply("/exact", 200, exact);
    server.reply("/exact-chunked", {.body = exact, .chunked = true});
    server.reply("/over", 200, over);
    // Chunked answers carry no length up front, so the 50,050 bytes must be stopped by counting
    // what arrives; exactly 1000 bytes still passes.
    server.reply("/over-chunked", {.body = over.repeated(50), .chunked = true});

    EXPECT_EQ(client.Get(server.url("/exact")), exact);
    EXPECT_EQ(client.Get(server.url("/exact-chunked")), exact);
    for (const char* path : {"/over", "/over-chunked"}) {
        const THttpError error = FailureOf(server.url(path));
        EXPECT_EQ(error.Status(), 0) << path;
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("1000")) << error.what();
    }
}

TEST_F(HttpClientTest, UnreachableAndForeignAddressesFail)
{
    // No one listens on unusedPort, so the connection is refused; the ftp, file, empty and
    // malformed addresses fail before any HTTP status exists.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort());
    const QString ftp = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port());
    for (const QString& url : {refused, ftp, QStringLiteral("file:///etc/passwd"), QString(), QStringLiteral("not an address")}) {
        EXPECT_EQ(FailureOf(url).Status(), 0) << url.toStdString();
    }
}

TEST_F(HttpClientTest, CancelEndsTheRequestUnderWayAndEveryLaterOne)
{
    // With a 60 s limit, only Cancel can end the hanging request within the 10 s checked below.
    client.TimeoutMs = 60'000;
    server.hang("/never");
    server.reply("/page", 200, "page");
    QString message;
    QElapsedTimer clock;
    clock.start();
    std::thread request([&] {
        try {
            client.Get(server.url("/never"));
        } catch (const THttpError& e) {
            message = QString::fromUtf8(e.what());
        }
    });
    // Waits until the server has recorded the request, so Cancel meets a request under way rather
    // than one not yet sent.
    while (server.requests().empty()) {
        std::this_thread::sleep_for(5ms);
    }
    client.Cancel();
    request.join();
    EXPECT_LT(clock.elapsed(), 10'000) << "not left to the time-out";
    EXPECT_TRUE(message.contains(QStringLiteral("已取消"))) << message.toStdString();
    // After Cancel, the same client refuses new requests with the cancel message and sends
    // nothing.
    EXPECT_TRUE(QString::fromUtf8(FailureOf(server.url("/page")).what()).contains(QStringLiteral("已取消")));
    EXPECT_EQ(server.requests().size(), 1u) << "nothing is sent after Cancel";
}

TEST(HttpClientThreads, ClientsOnSeveralThreadsWorkAtTheSameTime)
{
    LocalHttpServer server;
    // The 50 ms delay keeps requests on the six threads overlapping; each thread has its own
    // client and fetches three times, 18 in all.
    server.reply("/page", {.body = "page", .delay = 50ms});
    // Atomic because the threads add to it at the same time.
    std::atomic<int> fetched = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            THttpClient client;
            for (int i = 0; i < 3; ++i) {
                if (client.Get(server.url("/page")) == "page") {
                    ++fetched;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(fetched, 18);
}

} // namespace
