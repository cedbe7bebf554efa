/*
 * Checks that the HTTP client turns every misbehaving test server into an error rather than a
 * body, within the time-out and the size limit, and that it never opens a local file through a
 * redirect or a file address. Fetch runs one request with those limits and packs the body, or the
 * caught error's message and status, into an Outcome. EndingOf sorts an error by its status and
 * message text. The first test runs every fault case at once, each on its own thread against its
 * own server. The second watches a temporary file with inotify while redirects point at it.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include "platform/HttpClient.h"
#include "tests/support/FaultyHttpServer.h"

namespace {

// Short enough to keep the run short, long enough that a dribbling server
// gets a few bytes through before it.
constexpr int kTimeoutMs = 2000;
// Body limit of 1 MiB, or 1048576 bytes; kTooLarge writes that number into its text.
constexpr qint64 kLimit = 1024 * 1024;
// What the socket buffers of a loopback connection may hold beyond what the
// client took (32 MiB received, 4 MiB sent at most, as this machine is set
// up); a client without a limit takes more than that within the time-out.
constexpr qint64 kBufferSlack = 40 * 1024 * 1024;

// EndingOf finds these texts inside the error message, so they must match the client's wording
// exactly, including the number filled in from kLimit.
const QString kTimedOut = QStringLiteral("服务器没有及时回答");
const QString kTooLarge = QStringLiteral("回答超过 %1 字节").arg(kLimit);

// Status means an HTTP status reached the error; Broken is any other error that names neither the
// time-out nor the limit.
enum class Ending { TimedOut, TooLarge, Broken, Status };

// On success body is set, message stays empty and status stays -1; on an error body stays empty
// and status holds whatever the error reports.
struct Outcome {
    std::optional<QByteArray> body;
    QString message;
    int status = -1;
    qint64 ms = 0;
};

// A new client per call means the parallel threads share no client state; ms covers building the
// client, the whole request and any throw.
Outcome Fetch(const QString& url)
{
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    try {
        THttpClient client;
        client.TimeoutMs = kTimeoutMs;
        client.ConnectTimeoutMs = kTimeoutMs;
        client.MaxBodySize = kLimit;
        outcome.body = client.Get(url);
    } catch (const THttpError& e) {
        outcome.message = QString::fromUtf8(e.what());
        outcome.status = e.Status();
    }
    outcome.ms = clock.elapsed();
    return outcome;
}

Ending EndingOf(const Outcome& outcome)
{
    // A positive status is checked first, before any message text. An Outcome with no error
    // (status -1, empty message) falls through to Broken.
    if (outcome.status > 0) {
        return Ending::Status;
    }
    if (outcome.message.contains(kTimedOut)) {
        return Ending::TimedOut;
    }
    return outcome.message.contains(kTooLarge) ? Ending::TooLarge : Ending::Broken;
}

struct FaultCase {
    const char* name;
    FaultyReply reply;
    Ending ending;
};

// Each case on a server and a thread of its own, all at once: the slow
// ones take the whole time-out, and one after another they would add up.
TEST(HttpFaultTest, EveryMisbehavingServerEndsInAnErrorWithinTheTimeOutOrTheLimit)
{
    // Each entry names the fault the server plays and the ending the client must reach.
    const FaultCase cases[] = {
        {"never answers", {.fault = HttpFault::Silent}, Ending::TimedOut},
        {"dribbles the whole answer", {.fault = HttpFault::DribbleAll}, Ending::TimedOut},
        {"dribbles the body", {.fault = HttpFault::DribbleBody}, Ending::TimedOut},
        {"closes mid-body", {.fault = HttpFault::CutShort}, Ending::Broken},
        {"closes mid-chunk", {.fault = HttpFault::CutShortChunked}, Ending::Broken},
        {"endless body", {.fault = HttpFault::Endless}, Ending::TooLarge},
        {"endless chunks", {.fault = HttpFault::EndlessChunked}, Ending::TooLarge},
        {"announces a terabyte", {.fault = HttpFault::HugeLength}, Ending::TooLarge},
        {"deflate bomb", {.fault = HttpFault::DeflateBomb}, Ending::TooLarge},
        {"endless headers", {.fault = HttpFault::EndlessHeaders}, Ending::Broken},
    };
    // The servers live until the test ends so that bytesSent can be read after the joins;
    // unique_ptr keeps each server at a fixed address as the vector grows.
    std::vector<std::unique_ptr<FaultyHttpServer>> servers;
    // outcomes is sized before any thread starts, so it never reallocates while threads write into
    // it.
    std::vector<Outcome> outcomes(std::size(cases));
    std::vector<std::thread> requests;
    for (size_t i = 0; i < std::size(cases); ++i) {
        servers.push_back(std::make_unique<FaultyHttpServer>());
        servers.back()->byDefault(cases[i].reply);
        // The url is copied into the lambda before the thread starts, and each thread writes only
        // outcomes[i].
        requests.emplace_back([&outcomes, i, url = servers.back()->url("/page")] { outcomes[i] = Fetch(url); });
    }
    // Every thread is joined before any outcome is read, so all the writes come before the checks.
    for (std::thread& request : requests) {
        request.join();
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FaultCase& c = cases[i];
        const Outcome& outcome = outcomes[i];
        SCOPED_TRACE(c.name);
        // The streamed size is evaluated only when the expectation fails, which is exactly when
        // body holds a value.
        EXPECT_FALSE(outcome.body) << "a success with " << outcome.body->size() << " bytes";
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(EndingOf(outcome), c.ending) << outcome.message.toStdString();
        // Allows 3000 ms beyond the 2000 ms time-out, so any request that takes 5000 ms or more
        // counts as hanging.
        EXPECT_LT(outcome.ms, kTimeoutMs + 3000) << "left hanging";
        // The bound is 1 MiB plus 40 MiB. A server can only have sent past it if the client kept
        // draining the socket after passing its limit.
        EXPECT_LT(servers[i]->bytesSent(), kLimit + kBufferSlack) << "the client kept reading";
    }
}

// Owns one inotify descriptor that watches a single path for open and read events; copying is
// deleted so the descriptor is closed once. If inotify_init1 fails, fd_ is -1 and valid() reports
// it; the result of inotify_add_watch is not checked.
class InotifyWatch {
public:
    explicit InotifyWatch(const QString& path)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~InotifyWatch() { close(fd_); }
    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

    bool valid() const { return fd_ >= 0; }
    // Whether anyone opened or read the file since the watch began.
    bool touched() const
    {
        char events[4096];
        // On this non-blocking descriptor, read returns -1 when no event is queued, so any
        // positive count means at least one open or access happened.
        return read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

TEST(HttpFaultTest, NoRedirectOrAddressEverOpensALocalFile)
{
    // The file is written and closed before the watch starts, so the test's own open and write are
    // not counted.
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("secret");
    file.close();
    const std::string fileUrl = "file://" + secret.toStdString();
    FaultyHttpServer server;
    // Four redirect codes point at the temporary file, one at a system file, and /loop points at
    // itself.
    server.route("/found", {.fault = HttpFault::Redirect, .status = 302, .location = fileUrl});
    server.route("/moved", {.fault = HttpFault::Redirect, .status = 301, .location = fileUrl});
    server.route("/temporary", {.fault = HttpFault::Redirect, .status = 307, .location = fileUrl});
    server.route("/permanent", {.fault = HttpFault::Redirect, .status = 308, .location = fileUrl});
    server.route("/passwd", {.fault = HttpFault::Redirect, .status = 302, .location = "file:///etc/passwd"});
    server.route("/loop", {.fault = HttpFault::Redirect, .status = 302, .location = server.url("/loop").toStdString()});
    const InotifyWatch watch(secret);
    ASSERT_TRUE(watch.valid());

    const struct {
        const char* path;
        int status;
    } redirects[] = {{"/found", 302}, {"/moved", 301}, {"/temporary", 307}, {"/permanent", 308}, {"/passwd", 302}, {"/loop", 302}};
    for (const auto& r : redirects) {
        const Outcome outcome = Fetch(server.url(r.path));
        EXPECT_FALSE(outcome.body) << r.path;
        // The error carries the redirect's own status, which shows that the client stopped at the
        // first response.
        EXPECT_EQ(outcome.status, r.status) << r.path;
    }
    // Direct file addresses in lower and upper case; no HTTP exchange takes place, so status must
    // be 0.
    for (const QString& address : {QString::fromStdString(fileUrl), QStringLiteral("FILE://") + secret}) {
        const Outcome outcome = Fetch(address);
        EXPECT_FALSE(outcome.body) << address.toStdString();
        EXPECT_EQ(outcome.status, 0);
    }
    EXPECT_FALSE(watch.touched()) << "the file was opened";
    // Six routes with one request each: had any redirect been followed, /loop above all, the
    // server would have seen more than six targets.
    EXPECT_EQ(server.targets().size(), std::size(redirects)) << "one request each: no redirect followed";
}

} // namespace
