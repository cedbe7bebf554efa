// The 40 MB book shown converted from Simplified to Traditional characters
// (the heavier way) and cleaned, against the same book shown as the file has
// it, both opened at a place in its middle: the first page painted after
// SetText; the whole book made in the background until the view holds it,
// beside decoding the file; the longest the window's event loop waits
// meanwhile, the swap of the whole text included; and the peak memory of a
// process showing the book. Every figure is printed beside its baseline of
// the same run. Each step of the layer is also timed alone over the whole
// book, so a slow completion says which step it waits for.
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
#include <vector>

#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "bench/ViewUnderTest.h"
#include "library/BookPlace.h"
#include "platform/CodePage.h"
#include "platform/MemoryAdvice.h"
#include "transform/CleaningRules.h"
#include "transform/CleaningStep.h"
#include "transform/Script.h"
#include "transform/ScriptConverter.h"
#include "transform/TextTransform.h"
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
constexpr int StepRuns = 2;
// Past this the whole book is taken as never coming.
constexpr int CompletionLimitMs = 60000;
// The swap only schedules the view's paint: the loop is watched on for it.
constexpr int AfterSwapMs = 100;
// The baseline has nothing to complete: its loop is watched this long.
constexpr int IdleMs = 1000;

// Runs that went wrong in a way the times do not show: the view's top away
// from the place, the whole book never arriving.
std::map<std::string, int> Notes;
// The worst gap of each completion, and when it ended after the swap.
struct TWorstGap {
    double Ms;
    double AfterSwapMs;
};
std::map<std::string, std::vector<TWorstGap>> WorstGaps;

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
// without answering. The gap after mark() is also kept on its own: the one that
// holds what ran when it was called.
class TTickGaps : public QObject {
public:
    TTickGaps(TFigure& gaps, TFigure& marked)
        : FGaps(gaps)
        , FMarked(marked)
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            const qint64 now = FClock.nsecsElapsed();
            const double gap = double(now - FLast) / 1e6;
            FGaps.add(gap);
            if (FMark) {
                FMarked.add(gap);
                FMark = false;
            }
            if (gap > FWorst) {
                FWorst = gap;
                FWorstEnd = now;
            }
            FLast = now;
        });
        FClock.start();
        FTimer.start();
    }

    void mark()
    {
        FMark = true;
        FMarkedAt = FClock.nsecsElapsed();
    }
    // Milliseconds from mark() to the end of the worst gap: below 0 before it.
    double worstAfterMark() const { return double(FWorstEnd - FMarkedAt) / 1e6; }
    double worst() const { return FWorst; }

private:
    TFigure& FGaps;
    TFigure& FMarked;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    bool FMark = false;
    qint64 FMarkedAt = 0;
    double FWorst = 0;
    qint64 FWorstEnd = 0;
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
// first frame; the completion left running is cancelled untimed. Without
// a state, outside the benchmark's loop, nothing is paused.
double firstPaintMs(benchmark::State* state, const std::string& look, const QString& text, int place)
{
    const auto pause = [state] {
        if (state) {
            state->PauseTiming();
        }
    };
    const auto resume = [state] {
        if (state) {
            state->ResumeTiming();
        }
    };
    pause();
    auto shown = std::make_unique<TShownUnderTest>(look);
    QString copy = ownCopy(text);
    resume();
    QElapsedTimer clock;
    clock.start();
    shown->setText(std::move(copy), place);
    shown->paint();
    const double ms = elapsedMs(clock);
    pause();
    Notes["top not at the place/" + look] += shown->atPlace(place) ? 0 : 1;
    shown.reset();
    resume();
    return ms;
}

// The baseline and the layer open in turn, first one then the other, so
// neither meets the glyphs colder or the machine busier; both opened once
// untimed before. The time reported is the layer's.
void FirstPaint(benchmark::State& state)
{
    if (!haveLook(state, Layer)) {
        return;
    }
    const QString text = decodedBook(Book);
    const int place = middlePlace(text);
    const std::string looks[] = {Baseline, Layer};
    for (const std::string& look : looks) {
        firstPaintMs(nullptr, look, text, place);
    }
    int first = 0;
    for (auto _ : state) {
        double ours = 0;
        for (int i = 0; i < 2; ++i) {
            const std::string& look = looks[(first + i) % 2];
            const double ms = firstPaintMs(&state, look, text, place);
            Figures["firstpaint/" + look].add(ms);
            ours = look == Layer ? ms : ours;
        }
        first = 1 - first;
        state.SetIterationTime(ours / 1000.0);
    }
}

// From SetText at the middle of the book until the view holds the whole
// book (TextCompleted); the baseline's SetText puts it there at once. A 1 ms
// timer watches the event loop from the first paint until the swap's own
// paint is done, or for IdleMs where there is nothing to complete; the gap
// that holds the swap is kept on its own too.
void Completion(benchmark::State& state, std::string look)
{
    if (!haveLook(state, look)) {
        return;
    }
    const QString text = decodedBook(Book);
    const int place = middlePlace(text);
    TFigure& gaps = Figures["gap/" + look];
    TFigure& swapGaps = Figures["swapgap/" + look];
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
            TTickGaps ticks(gaps, swapGaps);
            QObject::connect(controller, &TShownTextController::TextCompleted, &ticks, [&ticks] { ticks.mark(); });
            if (controller->Completing()) {
                whole = waitCompleted(controller, CompletionLimitMs);
                ms = elapsedMs(clock);
                runLoop(AfterSwapMs);
            } else {
                runLoop(IdleMs);
            }
            WorstGaps[look].push_back({ticks.worst(), ticks.worstAfterMark()});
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
// Each step alone

// The layer's steps: the script, and each cleaning rule the reader starts
// with, which run before it.
struct TStepUnderTest {
    std::string Name;
    std::shared_ptr<const TTextStep> Step;
};

// The cleaning rules a reader starts with that are switched on, one step
// each, as the controller makes them.
std::vector<TCleaningRule> startingRules()
{
    std::vector<TCleaningRule> on;
    for (const TCleaningRule& rule : TCleaningRules::Defaults().Rules) {
        if (rule.Enabled) {
            on.push_back(rule);
        }
    }
    return on;
}

// Loads the script's dictionaries the first time: only after haveLook.
const std::vector<TStepUnderTest>& layerSteps()
{
    static const std::vector<TStepUnderTest> steps = [] {
        std::vector<TStepUnderTest> all{{"s2t", TScriptConverter::For(TScript::Traditional)}};
        for (const TCleaningRule& rule : startingRules()) {
            all.push_back({"clean " + rule.Name.toStdString(), std::make_shared<TCleaningStep>(rule)});
        }
        return all;
    }();
    return steps;
}

// The book as every step meets it: the rules clean the file's text before
// it goes to Traditional, and this book holds no clutter for them to take.
const QString& stepInput()
{
    static const QString decoded = decodedBook(Book);
    return decoded;
}

// One step over the whole book on one thread, in the stretches the
// completion cuts it into: what it costs the two threads together.
void StepOverBook(benchmark::State& state, size_t index)
{
    if (!haveLook(state, Layer)) {
        return;
    }
    const TStepUnderTest& step = layerSteps().at(index);
    const QStringView text(stepInput());
    runTimed(state, "step/" + std::to_string(index), [&](benchmark::State&) {
        QElapsedTimer clock;
        clock.start();
        qsizetype shown = 0;
        for (qsizetype from = 0; from < text.size();) {
            const qsizetype end = std::min(
                text.size(), TTextTransform::CutAfter(text, from + TTextTransform::Stretch, TTextTransform::CutReach));
            QString out;
            TPositionMap::TBuilder map;
            step.Step->apply(text.mid(from, end - from), out, map);
            shown += out.size();
            from = end;
        }
        const double ms = elapsedMs(clock);
        benchmark::DoNotOptimize(shown);
        return ms;
    });
}

// ---------------------------------------------------------------------------
// Peak memory, in a process of its own

const char* const PeakOption = "--peak";
// The same, with what is reported as the peak of showing taken just before
// the whole book is swapped into the view.
const char* const PeakBeforeSwapOption = "--peak-before-swap";

// Child mode: decode the book, load the look's script as the window does
// while reading the file, hand the text over at the middle, paint, and wait
// until the view holds the whole book. Prints the whole process's peak, the
// peak from SetText on (or until the swap) and the size before it, in
// kilobytes.
int runPeakChild(const std::string& look, bool beforeSwap)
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
    // Read on every turn of the loop: the last reading before the swap is
    // the peak of making the book in the background.
    long beforeSwapKb = statusKb("VmHWM:");
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] { beforeSwapKb = statusKb("VmHWM:"); });
    watch.start();
    const bool whole = waitCompleted(shown.controller(), CompletionLimitMs);
    watch.stop();
    if (!whole) {
        return 1;
    }
    runLoop(AfterSwapMs);
    shown.paint();
    const long showPeakKb = beforeSwap ? beforeSwapKb : statusKb("VmHWM:");
    reportPeak(std::max(decodePeakKb, statusKb("VmHWM:")), reset ? showPeakKb : 0, beforeKb);
    return 0;
}

TPeak peakOfChild(const std::string& look, bool beforeSwap)
{
    return bench::peakOfChild(
        {QString::fromLatin1(beforeSwap ? PeakBeforeSwapOption : PeakOption), QString::fromStdString(look)});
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
    std::printf("\nSetText at the middle of the 40 MB book until the first frame is painted, the two in turn; goal: "
                "at most\n%.0f ms more than the baseline's mean:\n",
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

void printSteps()
{
    if (!figure("step/0")) {
        return; // filtered out of this run, or the script cannot be loaded
    }
    double total = 0;
    std::vector<std::pair<const TStepUnderTest*, const TFigure*>> timed;
    for (size_t i = 0; i < layerSteps().size(); ++i) {
        if (const TFigure* step = figure("step/" + std::to_string(i))) {
            timed.emplace_back(&layerSteps()[i], step);
            total += step->mean();
        }
    }
    std::printf("\nEach step alone over the whole book on one thread, in the completion's stretches of %lld "
                "characters\n(the completion runs them on two):\n",
                static_cast<long long>(TTextTransform::Stretch));
    for (const auto& [step, time] : timed) {
        std::printf("  %8.1f ms (best %7.1f)   %4.1f%%   %s\n", time->mean(), time->best,
                    total > 0 ? 100.0 * time->mean() / total : 0.0, step->Name.c_str());
    }
    std::printf("  %8.1f ms all, on two threads at best %.1f ms\n", total, total / 2);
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
    if (const TFigure* swap = figure("swapgap/" + Layer)) {
        std::printf("  %-10s the gap that holds the swap: mean %6.2f ms  worst %6.2f ms\n", "", swap->mean(),
                    swap->worst);
    }
    for (const TWorstGap& gap : WorstGaps[Layer]) {
        std::printf("  %-10s a run's worst gap %6.2f ms, ending %+8.1f ms from the swap\n", "", gap.Ms,
                    gap.AfterSwapMs);
    }
}

void printPeaks()
{
    if (decodedBook(Book).isEmpty()) {
        return;
    }
    const TPeak base = peakOfChild(Baseline, false);
    const TPeak ours = peakOfChild(Layer, false);
    const TPeak ourMaking = peakOfChild(Layer, true);
    const double copyMb = double(decodedBook(Book).size()) * 2 / (1 << 20);
    std::printf("\nPeak resident memory of a process that decoded the book and showed it at its middle until the "
                "view\nheld the whole; goal: at most one more copy of the text (%.1f MB) above the baseline:\n",
                copyMb);
    std::printf("  %-10s %7.1f MB   from SetText on, above what was there before: %7.1f MB\n", Baseline.c_str(),
                base.totalMb, base.showingMb);
    std::printf("  %-10s %7.1f MB   from SetText on, above what was there before: %7.1f MB (%7.1f MB until the "
                "swap)\n",
                Layer.c_str(), ours.totalMb, ours.showingMb, ourMaking.showingMb);
    std::printf("  %-10s %+7.1f MB above the baseline, the script's dictionaries included; %+.1f MB from SetText on   "
                "%s\n",
                "", ours.totalMb - base.totalMb, ours.showingMb - base.showingMb,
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
    printSteps();
    printGaps();
    printPeaks();
    printNotes();
}

void registerAll()
{
    addTimed("Decode/" + std::string(Book), Decode)->Iterations(Decodes);
    addTimed("FirstPaint/" + Baseline + "-and-" + Layer, FirstPaint)->Iterations(FirstPaints);
    for (const std::string& look : {Baseline, Layer}) {
        addTimed("Completion/" + look, Completion, look)->Iterations(Completions);
    }
    for (size_t i = 0; i < 1 + startingRules().size(); ++i) {
        addTimed("StepOverBook/" + std::to_string(i), StepOverBook, i)->Iterations(StepRuns);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the reader itself runs, the baseline too.
    platform::shareOneHeap();
    QApplication app(argc, argv);
    if (argc >= 3 && (std::strcmp(argv[1], PeakOption) == 0 || std::strcmp(argv[1], PeakBeforeSwapOption) == 0)) {
        return runPeakChild(argv[2], std::strcmp(argv[1], PeakBeforeSwapOption) == 0);
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportSummary();
    return 0;
}
