// A process keeping places in the library is killed at random moments:
// before, during and after a commit. The database must always open whole,
// with every place whose commit was reported before the kill.

#include <gtest/gtest.h>

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>

#include "library/Library.h"
#include "tests/support/KilledLoop.h"
#include "tests/support/Sanitizer.h"
#include "tests/support/TempAppDir.h"

namespace {

constexpr int kKills = kAddressSanitized ? 40 : 150;

// The last place the loop reported committed; 0 for none.
std::int32_t LastReported(const QByteArray& output)
{
    std::int32_t last = 0;
    const qsizetype whole = output.size() / qsizetype(sizeof last) * qsizetype(sizeof last);
    if (whole > 0) {
        std::memcpy(&last, output.constData() + whole - sizeof last, sizeof last);
    }
    return last;
}

} // namespace

TEST(LibraryKill, EveryReportedPlaceSurvivesAKillAtAnyMoment)
{
    TempAppDir app;
    for (int book = 0; book < 10; ++book) {
        app.write(QStringLiteral("%1.txt").arg(book), QByteArray("book ") + QByteArray::number(book) + QByteArray(500, 'x'));
    }
    const unsigned seed = 20261213;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    int killsAfterACommit = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const int delay = delayMicroseconds(random);
        KilledLoop loop(READER_LIBRARY_LOOP, {app.path()});
        ASSERT_TRUE(loop.WaitUntilSaving()) << "kill " << kill;
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        const std::int32_t reported = LastReported(loop.Output());
        killsAfterACommit += reported > 0 ? 1 : 0;

        TLibrary library(app.file("Library.db"));
        ASSERT_TRUE(library.Persistent()) << "kill " << kill << ", " << delay << " µs in; seed " << seed;
        ASSERT_FALSE(library.Rebuilt()) << "kill " << kill << ", " << delay << " µs in; seed " << seed;
        if (reported > 0) {
            const std::optional<TBookPlace> place = library.Find(app.file(QStringLiteral("%1.txt").arg(reported % 10)));
            ASSERT_TRUE(place) << "kill " << kill;
            // The next place of the same book comes ten commits later; the
            // loop may have been killed after a commit it had no time to report.
            EXPECT_GE(place->Position, reported) << "kill " << kill << ", " << delay << " µs in";
            EXPECT_LE(place->Position, reported + 10) << "kill " << kill;
        }
    }
    EXPECT_GT(killsAfterACommit, kKills / 2) << "the kills came too early to test anything";
}
