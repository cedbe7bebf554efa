// The hand-over socket of a running window, met by what a file manager, a
// stuck window and a hostile local process do to it: a flood of books, a
// thousand connections that never speak, a socket file taken away.
#include <QElapsedTimer>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/reader/ProgramStartFixture.h"

using namespace program_test;

namespace {

// A connection to the window's socket as a later start makes it; -1 when
// nobody takes it. `blocking` false leaves it in the kernel's queue when
// the window is not accepting.
int ConnectTo(const QString& name, bool blocking)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_un address = SocketAddress(name);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// Hands a name over the way a later start does; whether it was taken.
bool HandOver(const QString& socket, const QString& name)
{
    const int fd = ConnectTo(socket, true);
    if (fd < 0) {
        return false;
    }
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    const QByteArray line = name.toUtf8() + '\n';
    bool taken = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    char answer[3] = {};
    taken = taken && ::read(fd, answer, sizeof answer) == 3 && QByteArray(answer, 3) == "ok\n";
    ::close(fd);
    return taken;
}

class HandOverFaultTest : public ProgramStartTest {
protected:
    QString Socket() const { return TSingleInstance::ServerName(app.path()); }

    // A later start ends by itself, whatever it answers, instead of staying
    // on as a second window.
    ::testing::AssertionResult LaterStartEnds(const QStringList& arguments, int& exitCode)
    {
        QProcess* later = Start(arguments);
        if (!later->waitForFinished(20000)) {
            return ::testing::AssertionFailure() << "a second window stays open";
        }
        exitCode = later->exitCode();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// Each of these names used to open a box inside the box of the one before;
// a few thousand of them overflowed the stack.
TEST_F(HandOverFaultTest, AFloodOfMissingBooksLeavesTheWindowAnswering)
{
    QProcess* reader = Start({});
    WaitUntilListening(reader);
    std::atomic<int> taken = 0;
    std::atomic<bool> done = false;
    std::thread flood([&] {
        // A window killed by the flood refuses the rest at once.
        for (int i = 0; i < 5000; ++i) {
            taken += HandOver(Socket(), app.file(QStringLiteral("缺%1.txt").arg(i)));
        }
        done = true;
    });
    WaitFor([&] { return done.load(); }, 600000);
    flood.join();
    EXPECT_EQ(reader->state(), QProcess::Running) << "the window died under the flood";
    EXPECT_EQ(taken, 5000);
    int exitCode = -1;
    ASSERT_TRUE(LaterStartEnds({}, exitCode));
    EXPECT_EQ(exitCode, 0) << "handed over while the box is open";
    EXPECT_EQ(reader->state(), QProcess::Running);
}

// Silent connections were served without end; with descriptors scarce, a few
// hundred used them up, Qt stopped listening and removed the socket, and
// the next start opened a second window on the same files.
TEST_F(HandOverFaultTest, SilentConnectionsNeitherStopTheListeningNorOpenASecondWindow)
{
    const QString book = app.write("书.txt", SampleGbk().left(4000));
    QProcess* reader = Start({}, [] {
        const rlimit few{160, 160};
        ::setrlimit(RLIMIT_NOFILE, &few);
    });
    WaitUntilListening(reader);
    // As many as the window lets in within a few seconds: a full queue
    // refuses the rest for now.
    std::vector<int> silent;
    QElapsedTimer clock;
    clock.start();
    while (silent.size() < 400 && clock.elapsed() < 4000) {
        if (const int fd = ConnectTo(Socket(), false); fd >= 0) {
            silent.push_back(fd);
        } else {
            ::usleep(2000);
        }
    }
    EXPECT_GT(silent.size(), 20u);
    WaitFor([] { return false; }, 1500);
    int exitCode = -1;
    EXPECT_TRUE(LaterStartEnds({book}, exitCode)) << "while the silent connections wait";
    for (const int fd : silent) {
        ::close(fd);
    }
    ASSERT_EQ(reader->state(), QProcess::Running);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(Socket()); }, 10000));
    ASSERT_TRUE(LaterStartEnds({book}, exitCode));
    EXPECT_EQ(exitCode, 0) << "handed over once the silent connections are gone";
    EXPECT_TRUE(WaitFor([&] { return HistoryLists(book); }, kStartMs));
}

// A window that cannot take a hand-over (stopped, its socket file taken
// away) is still the window of its data folder: a later start says so and
// ends. Once it runs again it listens again.
TEST_F(HandOverFaultTest, AWindowOutOfReachIsNotDoubledAndListensAgain)
{
    QProcess* reader = Start({});
    WaitUntilListening(reader);
    const pid_t pid = static_cast<pid_t>(reader->processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(QFile::remove(Socket()));
    int exitCode = 0;
    const bool ended = LaterStartEnds({}, exitCode);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(ended);
    EXPECT_EQ(exitCode, 1);

    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(Socket()); }, 10000)) << "the window listens again";
    ASSERT_TRUE(LaterStartEnds({}, exitCode));
    EXPECT_EQ(exitCode, 0);
}
