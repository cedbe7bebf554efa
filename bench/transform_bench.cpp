// The 40 MB book shown converted from Simplified to Traditional characters
// (the heavier way) and cleaned, against the same book shown as the file has
// it, both opened at a place in its middle: the first page painted after
// SetText; the whole book made in the background until the view holds it,
// beside decoding the file; the longest the window's event loop waits
// meanwhile, the swap of the whole text included; and the peak memory of a
// process showing the book. Every figure is printed beside its baseline of
// the same run.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "bench/ViewUnderTest.h"
#include "library/BookPlace.h"
#include "platform/CodePage.h"
#include "transform/Script.h"
#include "transform/ScriptConverter.h"
#include "transform/widgets/ShownTextController.h"
#include "view/ReaderView.h"

namespace {

using namespace bench;

const char* const Book = "book40m.gbk.txt";
const std::string Baseline = "plain";
const std::string Layer = "s2t-clean";
// The file's text as it is, and converted and cleaned.
const std::map<std::string, TBookLook> Looks = {
    {Baseline, {QStringLiteral("none"), false}},
    {Layer, {QStringLiteral("s2t"), true}},
};

constexpr double FrameMs = 16.0;
constexpr double FirstPaintMarginMs = 30.0;
constexpr double DecodesPerCompletion = 2.0;
constexpr int FirstPaints = 5;
constexpr int Completions = 3;
constexpr int Decodes = 5;
// Past this the whole book is taken as never coming.
constexpr int CompletionLimitMs = 60000;
// The swap only schedules the view's paint: the loop is watched on for it.
constexpr int AfterSwapMs = 100;
// The baseline has nothing to complete: its loop is watched this long.
constexpr int IdleMs = 1000;

// Runs that went wrong in a way the times do not show: the view's top away
// from the place, the whole book never arriving.
std::map<std::string, int> Notes;

// The start of the paragraph nearest the middle of the decoded text.
int middlePlace(const QString& text)
{
    return int(text.indexOf(u'\n', text.size() / 2) + 1);
}

// What the window's Prepare does while the book is read from disk: the
// script's dictionaries loaded before the text arrives.
bool loadScriptOf(const TBookLook& look)
{
    TScript script = TScript::None;
    try {
        if (ScriptFromKey(look.Script, script)) {
            TScriptConverter::For(script);
        }
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot load the script %s: %s\n", qPrintable(look.Script), e.what());
        return false;
    }
}

// A shown reading view with the controller that puts the book on it, its
// menus, switches and files as the main window gives them, the files in a
// folder of their own so every one starts from the defaults.
class TShownUnderTest {
public:
    explicit TShownUnderTest(const std::string& look)
        : FLook(Looks.at(look))
        , FView("reader")
        , FCleaning(QStringLiteral("净化"))
        , FCleaningRules(QStringLiteral("净化规则"))
    {
        FCleaning.setCheckable(true);
        FController = std::make_unique<TShownTextController>(
            TShownTextController::TParts{FView.reader(), &FBookScripts, &FDefaultScripts, &FCleaning, &FCleaningRules,
                                         FFolder.filePath(QStringLiteral("Transform.ini")),
                                         FFolder.filePath(QStringLiteral("CleaningRules.txt"))},
            nullptr);
    }

    TShownTextController* controller() const { return FController.get(); }
    TReaderView* view() const { return FView.reader(); }
    void paint() { FView.paint(); }
    void setText(QString decoded, int place) { FController->SetText(std::move(decoded), FLook, place); }
    // Whether the view's top is the place, a paragraph's start, or within
    // a paragraph of it where cleaning took the place's own line away.
    bool atPlace(int place) const
    {
        return std::abs(FController->ToSource(view()->topPosition()) - place) < 256;
    }

private:
    TBookLook FLook;
    QTemporaryDir FFolder;
    TViewUnderTest FView;
    QMenu FBookScripts;
    QMenu FDefaultScripts;
    QAction FCleaning;
    QAction FCleaningRules;
    // Last, so it goes first: it cancels the completion before the view goes.
    std::unique_ptr<TShownTextController> FController;
};

// A copy of the book of its own, as the window hands over the text it
// decoded: the layer writes the converted lines into it without copying the
// whole book again.
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}

// The time between the ticks of a 1 ms timer: how long the event loop went
// without answering.
class TTickGaps : public QObject {
public:
    explicit TTickGaps(TFigure& gaps)
        : FGaps(gaps)
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            const qint64 now = FClock.nsecsElapsed();
            FGaps.add(double(now - FLast) / 1e6);
            FLast = now;
        });
        FClock.start();
        FTimer.start();
    }

private:
    TFigure& FGaps;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
};

// Runs the event loop for `ms`.
void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the controller has put the whole book on the
// view, or for `limitMs`; false when it did not.
bool waitCompleted(TShownTextController* controller, int limitMs)
{
    if (!controller->Completing()) {
        return true;
    }
    QEventLoop loop;
    bool completed = false;
    QObject::connect(controller, &TShownTextController::TextCompleted, &loop, [&] {
        completed = true;
        loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return completed;
}

bool haveLook(benchmark::State& state, const std::string& look)
{
    if (!haveBook(state, Book)) {
        return false;
    }
    if (!loadScriptOf(Looks.at(look))) {
        state.SkipWithError("the script's OpenCC data cannot be loaded");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The first page, the whole book and the event loop meanwhile

// From SetText at the middle of the book until the view has painted its
// first frame; the completion left running is cancelled untimed.
void FirstPaint(benchmark::State& state, std::string look)
{
    if (!haveLook(state, look)) {
        return;
    }
    const QString text = decodedBook(Book);
    const int place = middlePlace(text);
    runTimed(state, "firstpaint/" + look, [&](benchmark::State& s) {
        s.PauseTiming();
        auto shown = std::make_unique<TShownUnderTest>(look);
        QString copy = ownCopy(text);
        s.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        shown->setText(std::move(copy), place);
        shown->paint();
        const double ms = elapsedMs(clock);
        s.PauseTiming();
        Notes["top not at the place/" + look] += shown->atPlace(place) ? 0 : 1;
        shown.reset();
        s.ResumeTiming();
        return ms;
    });
}

// From SetText at the middle of the book until the view holds the whole
// book (TextCompleted); the baseline's SetText puts it there at once. A 1 ms
// timer watches the event loop from the first paint until the swap's own
// paint is done, or for IdleMs where there is nothing to complete.
void Completion(benchmark::State& state, std::string look)
{
    if (!haveLook(state, look)) {
        return;
    }
    const QString text = decodedBook(Book);
    const int place = middlePlace(text);
    TFigure& gaps = Figures["gap/" + look];
    runTimed(state, "complete/" + look, [&](benchmark::State& s) {
        s.PauseTiming();
        auto shown = std::make_unique<TShownUnderTest>(look);
        QString copy = ownCopy(text);
        s.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        shown->setText(std::move(copy), place);
        double ms = elapsedMs(clock);
        shown->paint();
        TShownTextController* controller = shown->controller();
        bool whole = true;
        {
            TTickGaps ticks(gaps);
            if (controller->Completing()) {
                whole = waitCompleted(controller, CompletionLimitMs);
                ms = elapsedMs(clock);
                runLoop(AfterSwapMs);
            } else {
                runLoop(IdleMs);
            }
        }
        Notes["whole book never shown/" + look] += whole ? 0 : 1;
        Notes["top not at the place after the swap/" + look] += shown->atPlace(place) ? 0 : 1;
        s.PauseTiming();
        shown.reset();
        s.ResumeTiming();
        return ms;
    });
}

// The floor the completion is held against: decoding the GBK file's bytes,
// already in memory, into the text the reader shows.
void Decode(benchmark::State& state)
{
    QFile file(bookPath(Book));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("book missing: python3 ../shared/corpus/build_corpus.py bench/books");
        return;
    }
    const QByteArray bytes = file.readAll();
    runTimed(state, "decode", [&](benchmark::State&) {
        QElapsedTimer clock;
        clock.start();
        const QString text = platform::decodeAnsi(bytes);
        const double ms = elapsedMs(clock);
        benchmark::DoNotOptimize(text.constData());
        return ms;
    });
}

// ---------------------------------------------------------------------------
// Peak memory, in a process of its own

const char* const PeakOption = "--peak";

// Child mode: decode the book, load the look's script as the window does
// while reading the file, hand the text over at the middle, paint, and wait
// until the view holds the whole book. Prints the whole process's peak, the
// peak from SetText on and the size before it, in kilobytes.
int runPeakChild(const std::string& look)
{
    if (!Looks.contains(look)) {
        return 1;
    }
    QString text;
    {
        QFile file(bookPath(Book));
        if (!file.open(QIODevice::ReadOnly)) {
            return 1;
        }
        text = platform::decodeAnsi(file.readAll());
    }
    const int place = middlePlace(text);
    TShownUnderTest shown(look);
    if (!loadScriptOf(Looks.at(look))) {
        return 1;
    }
    const long decodePeakKb = statusKb("VmHWM:");
    const bool reset = resetPeak();
    const long beforeKb = statusKb("VmRSS:");
    shown.setText(std::move(text), place);
    shown.paint();
    if (!waitCompleted(shown.controller(), CompletionLimitMs)) {
        return 1;
    }
    runLoop(AfterSwapMs);
    shown.paint();
    const long showPeakKb = statusKb("VmHWM:");
    reportPeak(std::max(decodePeakKb, showPeakKb), reset ? showPeakKb : 0, beforeKb);
    return 0;
}

TPeak peakOfChild(const std::string& look)
{
    return bench::peakOfChild({QString::fromLatin1(PeakOption), QString::fromStdString(look)});
}

// ---------------------------------------------------------------------------
// The summary

const TFigure* figure(const std::string& key)
{
    const auto found = Figures.find(key);
    return found == Figures.end() ? nullptr : &found->second;
}

const char* met(bool ok)
{
    return ok ? "met" : "NOT met";
}

void printFirstPaint()
{
    const TFigure* base = figure("firstpaint/" + Baseline);
    const TFigure* ours = figure("firstpaint/" + Layer);
    if (!base || !ours) {
        return; // filtered out of this run
    }
    std::printf("\nSetText at the middle of the 40 MB book until the first frame is painted; goal: at most %.0f ms "
                "more\nthan the baseline's:\n",
                FirstPaintMarginMs);
    std::printf("  %-10s %8.2f ms (best %7.2f, worst %7.2f)\n  %-10s %8.2f ms (best %7.2f, worst %7.2f)   "
                "%+.2f ms   %s\n",
                Baseline.c_str(), base->mean(), base->best, base->worst, Layer.c_str(), ours->mean(), ours->best,
                ours->worst, ours->mean() - base->mean(), met(ours->mean() - base->mean() <= FirstPaintMarginMs));
}

void printCompletion()
{
    const TFigure* decode = figure("decode");
    const TFigure* base = figure("complete/" + Baseline);
    const TFigure* ours = figure("complete/" + Layer);
    if (!decode || !ours) {
        return;
    }
    std::printf("\nSetText until the view holds the whole book, beside decoding the GBK file's bytes; goal: at most "
                "%.0f\ntimes the decoding:\n",
                DecodesPerCompletion);
    std::printf("  decoding   %8.1f ms (best %7.1f)\n", decode->mean(), decode->best);
    if (base) {
        std::printf("  %-10s %8.1f ms (best %7.1f)   the whole book with SetText\n", Baseline.c_str(), base->mean(),
                    base->best);
    }
    const double ratio = decode->mean() > 0 ? ours->mean() / decode->mean() : 0.0;
    std::printf("  %-10s %8.1f ms (best %7.1f, worst %7.1f)   %.2f times the decoding (best over best %.2f)   %s\n",
                Layer.c_str(), ours->mean(), ours->best, ours->worst, ratio, ours->best / decode->best,
                met(ratio <= DecodesPerCompletion));
}

void printGaps()
{
    const TFigure* base = figure("gap/" + Baseline);
    const TFigure* ours = figure("gap/" + Layer);
    if (!base || !ours) {
        return;
    }
    std::printf("\nThe event loop from the first paint until the swapped-in book is painted (the baseline: %d ms "
                "idle),\nbetween the ticks of a 1 ms timer; goal: worst <= %.0f ms:\n",
                IdleMs, FrameMs);
    std::printf("  %-10s mean %6.2f ms  worst %6.2f ms  (%d ticks)\n", Baseline.c_str(), base->mean(), base->worst,
                base->count);
    std::printf("  %-10s mean %6.2f ms  worst %6.2f ms  (%d ticks)   %s\n", Layer.c_str(), ours->mean(), ours->worst,
                ours->count, met(ours->worst <= FrameMs));
}

void printPeaks()
{
    if (decodedBook(Book).isEmpty()) {
        return;
    }
    const TPeak base = peakOfChild(Baseline);
    const TPeak ours = peakOfChild(Layer);
    const double copyMb = double(decodedBook(Book).size()) * 2 / (1 << 20);
    std::printf("\nPeak resident memory of a process that decoded the book and showed it at its middle until the "
                "view\nheld the whole; goal: at most one more copy of the text (%.1f MB) above the baseline:\n",
                copyMb);
    std::printf("  %-10s %7.1f MB   showing, above the decoded text: %7.1f MB\n", Baseline.c_str(), base.totalMb,
                base.showingMb);
    std::printf("  %-10s %7.1f MB   showing, above the decoded text and the dictionaries: %7.1f MB   %+.1f MB   "
                "%s\n",
                Layer.c_str(), ours.totalMb, ours.showingMb, ours.totalMb - base.totalMb,
                met(base.totalMb > 0 && ours.totalMb > 0 && ours.totalMb - base.totalMb <= copyMb));
}

void printNotes()
{
    for (const auto& [what, count] : Notes) {
        if (count > 0) {
            std::printf("  (%s: %d runs)\n", what.c_str(), count);
        }
    }
}

void reportSummary()
{
    printFirstPaint();
    printCompletion();
    printGaps();
    printPeaks();
    printNotes();
}

void registerAll()
{
    addTimed("Decode/" + std::string(Book), Decode)->Iterations(Decodes);
    for (const std::string& look : {Baseline, Layer}) {
        addTimed("FirstPaint/" + look, FirstPaint, look)->Iterations(FirstPaints);
    }
    for (const std::string& look : {Baseline, Layer}) {
        addTimed("Completion/" + look, Completion, look)->Iterations(Completions);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], PeakOption) == 0) {
        return runPeakChild(argv[2]);
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportSummary();
    return 0;
}
