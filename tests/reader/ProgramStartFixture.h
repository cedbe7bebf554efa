#pragma once

// The real program in processes of its own, started as a desktop starts it:
// a copy of it in a temporary program directory (its data folder), on the
// offscreen platform, with a runtime folder of the test's own.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

#include "platform/CodePage.h"
#include "library/Library.h"
#include "reader/ReadingState.h"
#include "reader/SingleInstance.h"
#include "tests/support/TempAppDir.h"
#include "tests/support/WaitFor.h"

namespace program_test {

// Generous: the sanitizer build starts slowly and reads 40 MB slowly.
inline constexpr int kStartMs = 60000;

inline QByteArray SampleGbk()
{
    QFile file(QStringLiteral(READER_CORPUS_DIR "/sample.gbk.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The address of a window's socket, for tests that meet it themselves.
inline sockaddr_un SocketAddress(const QString& name)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    EXPECT_LT(size_t(path.size()), sizeof address.sun_path);
    std::copy_n(path.begin(), std::min(size_t(path.size()), sizeof address.sun_path - 1), address.sun_path);
    return address;
}

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        const QString program = app.file("reader");
        ASSERT_TRUE(QFile::copy(QStringLiteral(READER_PROGRAM), program));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }

    void TearDown() override
    {
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // `inChild` runs in the new process before the program does.
    QProcess* Start(const QStringList& arguments, const std::function<void()>& inChild = {})
    {
        auto& process = processes.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (inChild) {
            process->setChildProcessModifier(inChild);
        }
        process->start(app.file("reader"), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process.get();
    }

    // Ends it as the session does, and waits for what it saves at exit.
    static void Terminate(QProcess* process)
    {
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        ASSERT_TRUE(process->waitForFinished(kStartMs));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }

    bool HistoryLists(const QString& path) const
    {
        return app.read("Config.ini").contains(platform::encodeAnsi(path));
    }

    // The window is up once it answers a later start, which then ends.
    void WaitUntilListening(QProcess* first)
    {
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(TSingleInstance::ServerName(app.path())); }, kStartMs));
        ASSERT_EQ(first->state(), QProcess::Running);
    }

    // The books the program's library holds, the latest first; none before
    // the program made it.
    std::vector<TBookPlace> Books() const
    {
        const QString file = app.file("Library.db");
        return QFile::exists(file) ? TLibrary(file).Books() : std::vector<TBookPlace>();
    }
    TBookPlace LatestPlace() const
    {
        const std::vector<TBookPlace> books = Books();
        return books.empty() ? TBookPlace() : books[0];
    }

    TempAppDir app;
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace program_test
