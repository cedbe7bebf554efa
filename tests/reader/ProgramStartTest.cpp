// Starts of the real program: the book it is given, a book handed over to
// the window already running, and what a start outlives.
#include <QElapsedTimer>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/reader/ProgramStartFixture.h"
#include "tests/support/FaultyHttpServer.h"

using namespace program_test;

TEST_F(ProgramStartTest, BookGivenAsArgumentIsShownAndRecorded)
{
    const QString book = app.write("书.txt", SampleGbk());
    QProcess* reader = Start({book});
    EXPECT_TRUE(WaitFor([&] { return HistoryLists(book); }, kStartMs));
    Terminate(reader);
    const TBookPlace latest = LatestPlace();
    EXPECT_EQ(latest.FileName, book);
    EXPECT_EQ(latest.Size, SampleGbk().size());
    EXPECT_GT(latest.LastRead, 0);
}

TEST_F(ProgramStartTest, SecondStartHandsItsBookToTheRunningWindow)
{
    const QString first = app.write("一.txt", SampleGbk());
    const QString second = app.write("二.txt", SampleGbk().left(3000));
    QProcess* reader = Start({first});
    WaitUntilListening(reader);
    ASSERT_TRUE(WaitFor([&] { return HistoryLists(first); }, kStartMs));

    QProcess* later = Start({second});
    ASSERT_TRUE(later->waitForFinished(kStartMs));
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return HistoryLists(second); }, kStartMs)) << "the running window opened it";
    Terminate(reader);
    EXPECT_EQ(LatestPlace().FileName, second);
}

TEST_F(ProgramStartTest, SocketLeftByACrashedProgramDoesNotStopAStart)
{
    const QString name = TSingleInstance::ServerName(app.path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = SocketAddress(name);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // bound, never listened on: what a killed program leaves

    const QString book = app.write("书.txt", SampleGbk());
    QProcess* reader = Start({book});
    EXPECT_TRUE(WaitFor([&] { return HistoryLists(book); }, kStartMs));
    QProcess* later = Start({});
    ASSERT_TRUE(later->waitForFinished(kStartMs));
    EXPECT_EQ(later->exitCode(), 0) << "handed over to the new window";
    Terminate(reader);
}

// The place a previous session left in the middle of a 40 MB book, in the
// encoding chosen for it, comes back with the book; a book that shrank
// since opens on its last page.
TEST_F(ProgramStartTest, PlaceInABigBookComesBackAcrossARestart)
{
    const QByteArray sample = SampleGbk();
    QByteArray big;
    while (big.size() < 40 * 1024 * 1024) {
        big += sample;
    }
    const QString book = app.write("大书.txt", big);
    const QString text = platform::decodeAnsi(big);
    const int middle = static_cast<int>(text.indexOf(u'\n', text.size() / 2) + 1);
    {
        TReadingState previous(app.file("Reading.ini"));
        previous.Record({.FileName = book, .Position = middle, .Encoding = 0, .Size = big.size(), .Modified = 0});
        ASSERT_TRUE(previous.Save());
    }
    QProcess* reader = Start({});
    ASSERT_TRUE(WaitFor([&] { return LatestPlace().Modified != 0; }, kStartMs)) << "the book was shown";
    Terminate(reader);
    TBookPlace place = LatestPlace();
    EXPECT_EQ(place.FileName, book);
    EXPECT_EQ(place.Position, middle);
    EXPECT_EQ(place.Encoding, 0);

    const QByteArray shorter = sample.left(20000);
    app.write("大书.txt", shorter);
    reader = Start({book});
    ASSERT_TRUE(WaitFor([&] { return LatestPlace().Size == shorter.size(); }, kStartMs));
    Terminate(reader);
    place = LatestPlace();
    EXPECT_GT(place.Position, 0);
    EXPECT_LT(place.Position, platform::decodeAnsi(shorter).size());
    EXPECT_EQ(place.Encoding, 0);
}

// The session ends the program while the maker's site leaves its update
// check and its banner hanging: it ends at once and cleanly, without
// waiting for their time-out, with the requests still under way at exit.
TEST_F(ProgramStartTest, EndsAtOnceWhileTheMakersSiteHangs)
{
    FaultyHttpServer site;
    site.route("/ad/ad_cfg.php", {.fault = HttpFault::DribbleBody});
    environment.insert("http_proxy", site.url("/"));
    QProcess* reader = Start({});
    ASSERT_TRUE(WaitFor([&] { return site.openConnections() >= 2; }, kStartMs)) << "no requests after the probe";
    QElapsedTimer clock;
    clock.start();
    Terminate(reader);
    EXPECT_LT(clock.elapsed(), 10'000) << "the requests take 30 s to time out";
}

// Every save fails under a tiny file-size limit; the program must say so and
// go on, not be killed by the system in the middle of writing.
TEST_F(ProgramStartTest, OutlivesAFileSizeLimit)
{
    const QString book = app.write("书.txt", SampleGbk());
    auto& process = processes.emplace_back(std::make_unique<QProcess>());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process->start(app.file("reader"), {book});
    ASSERT_TRUE(process->waitForStarted());
    WaitUntilListening(process.get());
    EXPECT_FALSE(process->waitForFinished(3000)) << "ended by signal " << process->exitCode();
    EXPECT_FALSE(HistoryLists(book));
}
