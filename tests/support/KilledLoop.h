#pragma once

// A fixture program that saves in a loop, started and killed as abruptly as
// a crash or a power button would end the program: SIGKILL gives it no
// chance to clean up. The program writes "r" to its standard output when it
// is about to save, and may write more as it goes, read back after the kill.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class KilledLoop {
public:
    KilledLoop(const char* program, const QStringList& arguments)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        std::vector<QByteArray> encoded;
        for (const QString& argument : arguments) {
            encoded.push_back(QFile::encodeName(argument));
        }
        std::vector<char*> args{const_cast<char*>(program)};
        for (QByteArray& argument : encoded) {
            args.push_back(argument.data());
        }
        args.push_back(nullptr);
        if (posix_spawn(&FPid, program, &actions, nullptr, args.data(), environ) != 0) {
            FPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        FOutput = ends[0];
    }
    ~KilledLoop()
    {
        Kill();
        ::close(FOutput);
    }
    KilledLoop(const KilledLoop&) = delete;
    KilledLoop& operator=(const KilledLoop&) = delete;

    // Waits until the loop is about to save; false when it died first.
    bool WaitUntilSaving()
    {
        char ready = 0;
        return FPid > 0 && ::read(FOutput, &ready, 1) == 1 && ready == 'r';
    }

    void Kill()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }

    // What the loop wrote after "r" until it was killed.
    QByteArray Output()
    {
        Kill();
        QByteArray output;
        char buffer[4096];
        for (ssize_t n; (n = ::read(FOutput, buffer, sizeof buffer)) > 0;) {
            output.append(buffer, n);
        }
        return output;
    }

private:
    pid_t FPid = -1;
    int FOutput = -1;
};
