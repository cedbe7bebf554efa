// A process saving the user's files is killed at random moments: before,
// during and after writing, between writing and renaming. Each file must
// always be one complete version or the other, never cut or mixed, and what
// a killed save leaves behind must go with a later save.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/KilledLoop.h"
#include "tests/support/Sanitizer.h"
#include "tests/support/TempAppDir.h"

namespace {

constexpr int kKills = kAddressSanitized ? 60 : 300;

const QStringList kFiles{"Config.ini", "Bookmark.xml", "Reading.ini"};

// Saves the given version of the three files once, in its own process.
void SaveOnce(const QString& folder, int version)
{
    QProcess saver;
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver.start(READER_SAVE_LOOP, {folder, QString::number(version)});
    ASSERT_TRUE(saver.waitForFinished(60000));
    ASSERT_EQ(saver.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(saver.exitCode(), 0);
}

QStringList Leftovers(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& file : kFiles) {
        entries.removeOne(file);
    }
    return entries;
}

// As if they had been left a minute ago.
void Backdate(const QString& folder, const QStringList& names)
{
    const timespec minuteAgo{::time(nullptr) - 60, 0};
    const timespec times[2] = {minuteAgo, minuteAgo};
    for (const QString& name : names) {
        ::utimensat(AT_FDCWD, QFile::encodeName(folder + name).constData(), times, AT_SYMLINK_NOFOLLOW);
    }
}

} // namespace

TEST(SaveKill, EachFileIsAlwaysOneCompleteVersionAndLeftoversGoLater)
{
    // Both versions of each file, as the saving code writes them.
    TempAppDir versions;
    std::map<QString, QByteArray> versionOf[2];
    for (int version : {0, 1}) {
        SaveOnce(versions.path(), version);
        for (const QString& file : kFiles) {
            versionOf[version][file] = versions.read(file);
        }
    }
    for (const QString& file : kFiles) {
        ASSERT_NE(versionOf[0][file], versionOf[1][file]) << file.toStdString();
        ASSERT_GT(versionOf[0][file].size(), 1000) << file.toStdString();
    }

    TempAppDir app;
    SaveOnce(app.path(), 0);
    const unsigned seed = 20240611;
    std::mt19937 random(seed);
    // Up to several rounds of saving the three files; a round takes a few
    // milliseconds, less in the loop's first round.
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    int roundsWithLeftovers = 0;
    int mostLeftovers = 0;
    int newVersionsSeen = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const int delay = delayMicroseconds(random);
        {
            KilledLoop loop(READER_SAVE_LOOP, {app.path(), QStringLiteral("loop")});
            ASSERT_TRUE(loop.WaitUntilSaving()) << "kill " << kill;
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            loop.Kill();
        }
        for (const QString& file : kFiles) {
            const QByteArray bytes = app.read(file);
            const bool old = bytes == versionOf[0][file];
            const bool fresh = bytes == versionOf[1][file];
            ASSERT_TRUE(old || fresh) << file.toStdString() << " is neither version (" << bytes.size()
                                      << " bytes) after kill " << kill << ", " << delay << " µs into saving; seed "
                                      << seed;
            newVersionsSeen += fresh ? 1 : 0;
        }
        const int leftovers = int(Leftovers(app.path()).size());
        roundsWithLeftovers += leftovers > 0 ? 1 : 0;
        mostLeftovers = std::max(mostLeftovers, leftovers);
    }
    EXPECT_GT(newVersionsSeen, 0) << "no kill came late enough to find a save done";

    // Whatever the kills left is removed by the next save once it is old. A
    // file already holding what it is given is not written at all, so both
    // versions are saved in turn: each file is written at least once.
    const QStringList left = Leftovers(app.path());
    Backdate(app.path(), left);
    SaveOnce(app.path(), 0);
    SaveOnce(app.path(), 1);
    EXPECT_EQ(Leftovers(app.path()), QStringList()) << "left before: " << left.join(' ').toStdString();
    for (const QString& file : kFiles) {
        EXPECT_TRUE(app.read(file) == versionOf[1][file]) << file.toStdString();
    }
    std::printf("%d kills (seed %u): %d files found in the new version, leftovers after %d kills (at most %d "
                "at once), %d before the last save\n",
                kKills, seed, newVersionsSeen, roundsWithLeftovers, mostLeftovers, int(left.size()));
}
