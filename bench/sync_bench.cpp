// What sync costs the window's thread with a big library: 2,000 books read,
// each agreed with the server before. A round's start (the books and
// bookmarks read into a job) and its end (the results taken in and what was
// agreed written down), for a round where nothing changed and one where
// every book came back, against the shelf's own query of the same books,
// timed in the same run. The network work, and the writing down of what
// was agreed, run on threads of their own and are not timed here.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/Figures.h"
#include "library/Library.h"
#include "sync/SyncLocal.h"

namespace {

using namespace bench;

constexpr int kBooks = 2000;
const TSyncAccount kAccount{QStringLiteral("http://127.0.0.1:1/dav/"), QStringLiteral("reader"), QString()};
const TSyncDevice kDevice{QStringLiteral("id"), QStringLiteral("书房"), 0};

struct TBenchSync {
    QTemporaryDir Dir;
    TLibrary Library{Dir.filePath(QStringLiteral("Library.db"))};
    std::unique_ptr<TSyncLocal> Local;

    TBenchSync()
    {
        std::vector<TFoundBook> found;
        for (int i = 0; i < kBooks; ++i) {
            const QByteArray bytes = QStringLiteral("第%1本书\n").arg(i).toUtf8().repeated(4000);
            found.push_back({Dir.filePath(QStringLiteral("%1.txt").arg(i)), TBookHead::FromBytes(bytes, bytes.size()),
                             TBookTitle{QStringLiteral("书%1").arg(i), QStringLiteral("作者")}});
        }
        Library.Import(found);
        for (const TShelfBook& book : Library.Shelf()) {
            Library.MovePlace(book.Id, int(book.Id * 1000), 10, QStringLiteral("第十章"), 1'700'000'000'000 + book.Id);
        }
        Local = std::make_unique<TSyncLocal>(
            Library, TSyncLocal::TFiles{Dir.filePath(QStringLiteral("Bookmark.xml")),
                                        Dir.filePath(QStringLiteral("SyncState.json"))});
        const TSyncJob job = Local->Job(kAccount, kDevice);
        Local->Apply(job, EveryBookBack(job));
    }

    // Each time with new versions, so what was agreed is written down.
    static TSyncOutcome EveryBookBack(const TSyncJob& job)
    {
        static int round = 0;
        const QByteArray version = "\"" + QByteArray::number(++round) + "\"";
        TSyncOutcome outcome;
        for (const TBookToSync& book : job.Books) {
            syncmerge::TBookMerge merge;
            merge.Agreed = book.Local;
            merge.Place.Agreed = book.Local.Place;
            outcome.Books.push_back({book.Book, merge, version});
        }
        outcome.Bookmarks = TSyncBookmarks();
        return outcome;
    }
};

TBenchSync& Sync()
{
    static TBenchSync sync;
    return sync;
}

double Time(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

void RegisterAll()
{
    addTimed("the books to share", [](benchmark::State& state) {
        runTimed(state, "entries", [](benchmark::State&) {
            return Time([] { benchmark::DoNotOptimize(Sync().Library.Entries()); });
        });
    });
    addTimed("shelf query (baseline)", [](benchmark::State& state) {
        runTimed(state, "shelf", [](benchmark::State&) {
            return Time([] { benchmark::DoNotOptimize(Sync().Library.Shelf()); });
        });
    });
    addTimed("round start", [](benchmark::State& state) {
        runTimed(state, "job", [](benchmark::State&) {
            return Time([] { benchmark::DoNotOptimize(Sync().Local->Job(kAccount, kDevice)); });
        });
    });
    addTimed("round end, nothing changed", [](benchmark::State& state) {
        const TSyncJob job = Sync().Local->Job(kAccount, kDevice);
        runTimed(state, "apply-none", [&](benchmark::State&) {
            return Time([&] { Sync().Local->Apply(job, TSyncOutcome()); });
        });
    });
    addTimed("round end, every book back", [](benchmark::State& state) {
        const TSyncJob job = Sync().Local->Job(kAccount, kDevice);
        runTimed(state, "apply-all", [&](benchmark::State&) {
            const TSyncOutcome outcome = TBenchSync::EveryBookBack(job);
            // Rounds are minutes apart: the last one's file is written.
            QThread::msleep(300);
            return Time([&] { Sync().Local->Apply(job, outcome); });
        });
    });
}

void Print()
{
    std::printf("\nSync's work on the window's thread, %d books agreed before (ms: mean / best / worst)\n", kBooks);
    for (const auto& [key, label] : std::vector<std::pair<std::string, const char*>>{
             {"shelf", "the shelf's query (baseline)"},
             {"entries", "the books to share"},
             {"job", "a round's start"},
             {"apply-none", "a round's end, nothing changed"},
             {"apply-all", "a round's end, every book back"}}) {
        const TFigure& f = Figures[key];
        std::printf("  %-34s %8.2f %8.2f %8.2f\n", label, f.mean(), f.best, f.worst);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Sync(); // made before anything is timed
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Print();
    return 0;
}
