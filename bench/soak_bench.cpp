// The long soak: one main window reads 500 books, from a few bytes to a few
// megabytes and two of over ten, in every encoding the reader reads, each
// one every way a person reads it (see tests/reader/MainFormSoak.h). Its
// resident memory after the run must stay within 10% of what it was after
// the first 50 books. Prints the memory after every 50 books, the peak, the
// time an opening takes and the verdict; a step that did not do what it
// should is printed too.
//
// Memory is read after a small resting book is opened, so the book last
// read does not count, and after malloc_trim, so pages glibc keeps for
// reuse do not count either.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "platform/AppPaths.h"
#include "platform/widgets/MessageBox.h"
#include "reader/MainFormFM.h"
#include "reader/SkinCtrlDM.h"
#include "tests/reader/MainFormSoak.h"

namespace {

constexpr int kBooks = 500;
constexpr int kReportEvery = 50;
constexpr double kAllowedGrowth = 0.10;
// Lengths in characters: 20 is a title and a scrap of a poem, 1.6 million
// about 3.2 MB in GBK and 4.8 MB in UTF-8; the two big ones 6 million.
constexpr qsizetype kMinChars = 20;
constexpr qsizetype kMaxChars = 1600000;
constexpr int kBigBooks = 2;
constexpr qsizetype kBigChars = 6000000;

QString CorpusFile()
{
    // The shared corpus beside the repository, else the test sample in it.
    const QString shared = QDir::cleanPath(QStringLiteral(READER_BENCH_BOOKS_DIR "/../../../shared/corpus/sample.utf8.txt"));
    if (QFileInfo::exists(shared)) {
        return shared;
    }
    return QDir::cleanPath(QStringLiteral(READER_BENCH_BOOKS_DIR "/../../tests/fixtures/corpus/sample.utf8.txt"));
}

double Mb(long kb)
{
    return double(kb) / 1024.0;
}

void Soak(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir programDir;
        platform::setExecutableDirectoryOverride(programDir.path());
        int boxes = 0;
        platform::setMessageBoxHandler([&boxes](const platform::BoxRequest& box) {
            std::printf("  box: %s\n", qPrintable(box.text));
            ++boxes;
            return platform::BoxResult::Ok;
        });
        const soak::TCorpus corpus(CorpusFile());
        if (corpus.IsEmpty()) {
            state.SkipWithError("no corpus");
            return;
        }
        std::printf("corpus: %s, %lld paragraphs\n", qPrintable(CorpusFile()), (long long)corpus.Size());
        {
            auto form = std::make_unique<TMainForm>();
            // No probing of the maker's site from a benchmark.
            form->Ui().AdTimer->stop();
            form->show();
            QCoreApplication::processEvents();
            soak::TWindowSoak run(*form, programDir.filePath(QStringLiteral("books/")), corpus);
            run.Rest();
            std::printf("%5s %10s %10s %12s %12s\n", "books", "RSS MB", "peak MB", "ms/open", "MB opened");
            std::printf("%5d %10.1f %10.1f\n", 0, Mb(soak::SettledResidentKb()), Mb(soak::StatusKb("VmHWM")));
            long settledKb = 0;
            long endKb = 0;
            int failed = 0;
            QElapsedTimer clock;
            clock.start();
            for (const soak::TBookPlan& plan : soak::PlanBooks(kBooks, kMinChars, kMaxChars, kBigBooks, kBigChars)) {
                const QStringList problems = run.Exercise(plan);
                failed += problems.isEmpty() ? 0 : 1;
                for (const QString& problem : problems) {
                    std::printf("  %s\n", qPrintable(problem));
                }
                if ((plan.Index + 1) % kReportEvery == 0) {
                    run.Rest();
                    const long kb = soak::SettledResidentKb();
                    settledKb = plan.Index + 1 == kReportEvery ? kb : settledKb;
                    endKb = kb;
                    std::printf("%5d %10.1f %10.1f %12.1f %12.1f\n", plan.Index + 1, Mb(kb),
                                Mb(soak::StatusKb("VmHWM")), run.OpenMs() / run.Opens(),
                                double(run.BytesOpened()) / 1e6);
                    std::fflush(stdout);
                }
            }
            const double growth = double(endKb - settledKb) / double(settledKb);
            const bool level = growth <= kAllowedGrowth;
            std::printf("RSS after %d books %.1f MB, after %d %.1f MB (%+.1f%%), peak %.1f MB\n", kReportEvery,
                        Mb(settledKb), kBooks, Mb(endKb), growth * 100, Mb(soak::StatusKb("VmHWM")));
            std::printf("opening: %.1f ms on average, slowest %.1f ms; %.1f s for the whole run\n",
                        run.OpenMs() / run.Opens(), run.SlowestOpenMs(), double(clock.elapsed()) / 1000);
            std::printf("verdict: %s; %d books with a failed step, %d message boxes\n",
                        level ? "memory levels off (within 10%)" : "MEMORY GROWS (beyond 10%)", failed, boxes);
            state.counters["rss50_MB"] = Mb(settledKb);
            state.counters["rss500_MB"] = Mb(endKb);
            state.counters["peak_MB"] = Mb(soak::StatusKb("VmHWM"));
            state.counters["growth_pct"] = growth * 100;
            state.counters["ms_per_open"] = run.OpenMs() / run.Opens();
            if (!level || failed > 0 || boxes > 0) {
                state.SkipWithError(!level ? "memory grows" : "a step failed");
            }
        }
        platform::setMessageBoxHandler({});
        platform::setExecutableDirectoryOverride({});
    }
}

BENCHMARK(Soak)->Name("Soak/500books")->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSkinCtrlModule skin;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
