// A start with the 40 MB book as its argument, from the window's creation
// to the first paint of the book: at the top of the book (nothing
// remembered) and at a place remembered in its middle. Both run in the same
// process, so the ratio compares like with like. Also how long after that
// first paint the book's chapter list is complete: the scan runs beside the
// window, so the reader waits for it only when they open the list at once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "reader/MainFormFM.h"
#include "reader/ReadingState.h"
#include "reader/SkinCtrlDM.h"
#include "view/TextView.h"
#include "view/text/BookChapters.h"

namespace {

const QString Book = QStringLiteral(READER_BENCH_BOOKS_DIR "/book40m.gbk.txt");
std::map<std::string, double> Means;
std::map<std::string, double> ChaptersAfterPaint;

// The start of the paragraph nearest the middle of the decoded book.
int MiddlePlace()
{
    QFile file(Book);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QString text = platform::decodeAnsi(file.readAll());
    return static_cast<int>(text.indexOf(u'\n', text.size() / 2) + 1);
}

void StartToPainted(benchmark::State& state, std::string where)
{
    static const int middle = MiddlePlace();
    if (middle < 0) {
        state.SkipWithError("book missing: python3 ../shared/corpus/build_corpus.py bench/books");
        return;
    }
    double total = 0;
    double chaptersTotal = 0;
    int shownAt = -1;
    qsizetype chapters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir programDir;
        platform::setExecutableDirectoryOverride(programDir.path());
        if (where == "middle") {
            TReadingState previous(programDir.filePath(QStringLiteral("Reading.ini")));
            TBookPlace place;
            place.FileName = Book;
            place.Position = middle;
            place.Size = 0;
            previous.Record(place);
            previous.Save();
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        auto form = std::make_unique<TMainForm>();
        form->show();
        form->OpenAtStart(Book);
        form->Ui().bsSkinRichEdit1->widget()->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        const TBookChapters* found = form->Ui().BookChapters;
        clock.restart();
        while (found->Scanning()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        chaptersTotal += double(clock.nsecsElapsed()) / 1e6;
        chapters = found->Chapters().size();
        shownAt = form->Ui().bsSkinRichEdit1->topPosition();
        form.reset();
        platform::setExecutableDirectoryOverride({});
        state.ResumeTiming();
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["top_position"] = shownAt;
    state.counters["chapters"] = double(chapters);
    Means[where] = total / double(state.iterations());
    ChaptersAfterPaint[where] = chaptersTotal / double(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSkinCtrlModule skin;
    for (const std::string where : {"top", "middle"}) {
        benchmark::RegisterBenchmark(("StartWithBookToPainted/" + where).c_str(), StartToPainted, where)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (Means.count("top") && Means.count("middle")) {
        std::printf("\nStart with the 40 MB book to first paint: at its top %.1f ms, at a remembered place in its "
                    "middle %.1f ms, ratio %.3f (goal: at most 1.2)\n",
                    Means["top"], Means["middle"], Means["middle"] / Means["top"]);
        std::printf("Chapter list complete after the first paint: %.1f ms from its top, %.1f ms from its middle "
                    "(goal: at most 300 ms)\n",
                    ChaptersAfterPaint["top"], ChaptersAfterPaint["middle"]);
    }
    return 0;
}
