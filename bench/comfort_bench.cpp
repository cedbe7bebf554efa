// The reading view set for comfort (wide line spacing, a first-line indent)
// on the big books: opening and painting against the stock QPlainTextEdit,
// scrolling and jumping, changing the line spacing while reading, and the
// first Page Downs after a book opens, in a bare view and through the main
// window. Every figure is printed beside its baseline of the same run or
// beside the frame it has to fit in.
//
// `comfort_bench --pagedown KIND WHEN BOOK REPEATS` only opens the book and
// presses Page Down, printing each time: a small process to profile. KIND is
// plain, reader, reader-middle, comfort, comfort-unhinted, window or window-comfort (see
// TOpenedBook); WHEN is now, events, glance or warm (see TWhen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "bench/ViewUnderTest.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "reader/MainFormFM.h"
#include "reader/SkinCtrlDM.h"
#include "view/ReaderView.h"
#include "view/ReadingLayout.h"
#include "view/TextViewFactory.h"

namespace {

using namespace bench;

const char* const Books[] = {"book8m.gbk.txt", "book40m.gbk.txt"};
const char* const BigBook = "book40m.gbk.txt";
// One frame at 60 Hz: what scrolling, paging and a change of the layout
// have to fit in so the reader sees no stall.
constexpr double FrameMs = 16.0;
// Line spacings a reader steps through; each differs from the one before,
// and the cycle ends where it starts, at the comfortable 1.8.
const double SpacingCycle[] = {2.2, 3.0, 1.0, 1.4, 1.8};
constexpr int RandomPlaces = 5;
// Page Downs after the first one whose cost is reported too.
constexpr int LastPageDown = 10;

// Positions that did not stay where the reader was, and how many were checked.
struct TPositionCheck {
    int checked = 0;
    int moved = 0;
    std::vector<std::string> notes;
};
std::map<std::string, TPositionCheck> PositionChecks;

// Runs what the event loop has queued (the estimate refinement after a
// paint, a slice of the glyph warmer) until the warmer is done, at most
// `limitMs`; how long that took.
double settle(TReaderView* reader, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents();
    } while (!reader->glyphsWarm() && clock.elapsed() < limitMs);
    QCoreApplication::processEvents();
    return elapsedMs(clock);
}

// ---------------------------------------------------------------------------
// Opening, scrolling and jumping

void SetTextAndPaint(benchmark::State& state, std::string kind, std::string book)
{
    if (!haveBook(state, book)) {
        return;
    }
    const QString text = decodedBook(book);
    runTimed(state, "settext/" + kind + "/" + book,
             [&](benchmark::State& s) { return setTextAndPaintMs(s, kind, text); });
}

// One tick of automatic scrolling in the middle of the book: the bar's
// value plus one (a pixel for ours, a line for the stock view).
void ScrollStepAndPaint(benchmark::State& state, std::string kind, std::string book)
{
    if (!haveBook(state, book)) {
        return;
    }
    TViewUnderTest view(kind);
    view.setText(decodedBook(book));
    view.bar()->setValue(view.bar()->maximum() / 2);
    view.paint();
    runTimed(state, "step/" + kind + "/" + book, [&](benchmark::State&) { return scrollStepMs(view); });
}

// From the top of a freshly opened book to its end.
void JumpToEndAndPaint(benchmark::State& state, std::string kind, std::string book)
{
    if (!haveBook(state, book)) {
        return;
    }
    const QString text = decodedBook(book);
    runTimed(state, "jumpend/" + kind + "/" + book,
             [&](benchmark::State& s) { return jumpAndPaintMs(s, kind, text, 1.0); });
}

// ---------------------------------------------------------------------------
// Changing the line spacing while reading

struct TPlace {
    std::string name;
    double where; // 0..1 of the bar's range
};

std::vector<TPlace> spacingPlaces()
{
    std::vector<TPlace> places = {{"top", 0.0}, {"middle", 0.5}, {"end", 1.0}};
    // The same places every run, so runs compare.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> anywhere(0.02, 0.98);
    for (int i = 0; i < RandomPlaces; ++i) {
        const double where = anywhere(random);
        char name[32];
        std::snprintf(name, sizeof name, "at %.1f%%", where * 100);
        places.push_back({name, where});
    }
    return places;
}

// In a shown view holding the book, at each place, the reader picks one
// line spacing after another: setReadingLayout and the repaint that shows
// it are one frame. The work the change queues runs before the next
// change, as the event loop would run it, and is timed on its own. The
// line at the top must stay the line at the top.
void LineSpacingChange(benchmark::State& state, std::string book)
{
    if (!haveBook(state, book)) {
        return;
    }
    TViewUnderTest view("comfort");
    TReaderView* reader = view.reader();
    view.setText(decodedBook(book));
    view.paint();
    Figures["warmup/comfort/" + book].add(settle(reader, 60000));

    const std::vector<TPlace> places = spacingPlaces();
    const std::string key = "spacing/comfort/" + book;
    TPositionCheck& check = PositionChecks[key];
    size_t placeIndex = 0;
    size_t spacingIndex = 0;
    for (auto _ : state) {
        const TPlace& place = places[placeIndex];
        if (spacingIndex == 0) {
            QScrollBar* bar = view.bar();
            bar->setValue(place.where >= 1.0 ? bar->maximum() : int(bar->maximum() * place.where));
            view.paint();
            QCoreApplication::processEvents();
        }
        TReadingLayout layout = reader->readingLayout();
        const double from = layout.lineSpacing;
        layout.lineSpacing = SpacingCycle[spacingIndex];
        const int before = reader->topPosition();

        QElapsedTimer clock;
        clock.start();
        reader->setReadingLayout(layout);
        view.paint();
        const double ms = elapsedMs(clock);

        const int after = reader->topPosition();
        clock.restart();
        QCoreApplication::processEvents();
        Figures["spacingqueued/comfort/" + book].add(elapsedMs(clock));
        const int settled = reader->topPosition();

        ++check.checked;
        if (after != before || settled != before) {
            ++check.moved;
            char note[160];
            std::snprintf(note, sizeof note, "%s, spacing %.1f -> %.1f: top %d became %d (%d after the queued work)",
                          place.name.c_str(), from, layout.lineSpacing, before, after, settled);
            check.notes.emplace_back(note);
        }
        Figures[key].add(ms);
        state.SetIterationTime(ms / 1000.0);

        if (++spacingIndex == std::size(SpacingCycle)) {
            spacingIndex = 0;
            placeIndex = (placeIndex + 1) % places.size();
        }
    }
}

// ---------------------------------------------------------------------------
// The first Page Downs after a book opens

void pressPageDown(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// What is done between opening and the first Page Down, and between Page
// Downs: nothing (a reader who presses at once, or faster than the event
// loop turns); one turn of the event loop (the refinement queued by the
// paint, a slice of the glyph warmer); a glance at the page, the fifth of a
// second the quickest reader takes to see it and press; or everything until
// the glyph warmer is done, the steady state to compare with.
enum class TWhen { Now, OneTurn, Glance, Warm };

constexpr int GlanceMs = 200;

const char* whenName(TWhen when)
{
    switch (when) {
    case TWhen::Now:
        return "now";
    case TWhen::OneTurn:
        return "events";
    case TWhen::Glance:
        return "glance";
    case TWhen::Warm:
        return "warm";
    }
    return "";
}

// Does what `when` asks before a press; the milliseconds that took.
double between(TWhen when, TReaderView* reader)
{
    if (when == TWhen::OneTurn) {
        QCoreApplication::processEvents();
    } else if (when == TWhen::Glance) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < GlanceMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return elapsedMs(clock);
    } else if (when == TWhen::Warm && reader) {
        return settle(reader, 60000);
    }
    return 0;
}

// An opened book, in a bare view or in the main window; `kind` is one of
// TViewUnderTest's for a bare view, "window" or "window-comfort" for the
// main window with our view, the latter given the comfortable layout before
// the book is opened.
class TOpenedBook {
public:
    TOpenedBook(const std::string& kind, const std::string& book)
    {
        if (kind.starts_with("window")) {
            FProgramDir = std::make_unique<QTemporaryDir>();
            platform::setExecutableDirectoryOverride(FProgramDir->path());
            SetTextViewMaker([](QWidget* parent) -> TTextView* { return new TReaderView(parent); });
            FForm = std::make_unique<TMainForm>();
            FForm->show();
            QCoreApplication::processEvents();
            TTextView* view = FForm->Ui().bsSkinRichEdit1;
            if (kind == "window-comfort") {
                view->setReadingLayout(comfortableLayout());
            }
            FReader = dynamic_cast<TReaderView*>(view);
            FTarget = view->keyTarget();
            FPainted = view->widget();
            FTop = [view] { return view->topPosition(); };
            QElapsedTimer clock;
            clock.start();
            FForm->OpenFile(bookPath(book));
            FPainted->repaint();
            FOpenMs = elapsedMs(clock);
        } else {
            // "-middle": the book reopened at a remembered place half way.
            const bool middle = kind.ends_with("-middle");
            FView = std::make_unique<TViewUnderTest>(middle ? kind.substr(0, kind.size() - 7) : kind);
            FReader = FView->reader();
            FTarget = FView->keyTarget();
            const QString text = decodedBook(book);
            if (FReader) {
                TReaderView* reader = FReader;
                FTop = [reader] { return reader->topPosition(); };
            } else {
                QScrollBar* bar = FView->bar();
                FTop = [bar] { return bar->value(); };
            }
            QElapsedTimer clock;
            clock.start();
            FView->setText(text);
            if (middle && FReader) {
                FReader->setTopPosition(int(text.size() / 2));
            }
            FView->paint();
            FOpenMs = elapsedMs(clock);
        }
    }

    ~TOpenedBook()
    {
        FView.reset();
        FForm.reset();
        if (FProgramDir) {
            SetTextViewMaker({});
            platform::setExecutableDirectoryOverride({});
        }
    }

    double openMs() const { return FOpenMs; }
    TReaderView* reader() const { return FReader; }
    int top() const { return FTop(); }

    // Page Down and the repaint that shows it.
    double pageDown()
    {
        QElapsedTimer clock;
        clock.start();
        pressPageDown(FTarget);
        if (FView) {
            FView->paint();
        } else {
            FPainted->repaint();
        }
        return elapsedMs(clock);
    }

private:
    std::unique_ptr<QTemporaryDir> FProgramDir;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<TViewUnderTest> FView;
    TReaderView* FReader = nullptr;
    QWidget* FTarget = nullptr;
    QWidget* FPainted = nullptr;
    std::function<int()> FTop;
    double FOpenMs = 0;
};

// Opens the book and presses Page Down LastPageDown times; the times of the
// first, the second and the last, and whether each moved the text.
struct TPaging {
    double openMs = 0;
    // Until the glyph warmer was done; "warm" runs only.
    double warmMs = 0;
    double firstMs = 0;
    double secondMs = 0;
    double lastMs = 0;
    int stuck = 0;
};

TPaging openAndPage(const std::string& kind, const std::string& book, TWhen when)
{
    TPaging paging;
    TOpenedBook opened(kind, book);
    paging.openMs = opened.openMs();
    for (int press = 1; press <= LastPageDown; ++press) {
        const double waited = between(when, opened.reader());
        if (press == 1) {
            paging.warmMs = waited;
        }
        const int before = opened.top();
        const double ms = opened.pageDown();
        if (opened.top() == before) {
            ++paging.stuck;
        }
        if (press == 1) {
            paging.firstMs = ms;
        } else if (press == 2) {
            paging.secondMs = ms;
        } else if (press == LastPageDown) {
            paging.lastMs = ms;
        }
    }
    return paging;
}

std::string pagingKey(const std::string& which, const std::string& kind, TWhen when, const std::string& book)
{
    return which + "/" + kind + "/" + whenName(when) + "/" + book;
}

const char* const ChildOption = "--pagedown-child";

// One opening in a process of its own: the font's glyph caches outlive a
// view, so in this process only the first book opened would meet them cold,
// as the reader does after starting the program.
bool pagingInChild(const std::string& kind, TWhen when, const std::string& book, TPaging& paging)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildOption), QString::fromStdString(kind), QString::fromLatin1(whenName(when)),
                 QString::fromStdString(book)});
    child.waitForFinished(-1);
    const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(u' ');
    if (child.exitCode() != 0 || figures.size() != 6) {
        return false;
    }
    paging = {figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble(), figures[3].toDouble(),
              figures[4].toDouble(), figures[5].toInt()};
    return true;
}

void FirstPageDown(benchmark::State& state, std::string kind, std::string book, TWhen when)
{
    if (!haveBook(state, book)) {
        return;
    }
    int stuck = 0;
    for (auto _ : state) {
        TPaging paging;
        if (!pagingInChild(kind, when, book, paging)) {
            state.SkipWithError("the paging child failed");
            return;
        }
        Figures[pagingKey("open", kind, when, book)].add(paging.openMs);
        if (when == TWhen::Warm) {
            Figures[pagingKey("warm", kind, when, book)].add(paging.warmMs);
        }
        Figures[pagingKey("pd1", kind, when, book)].add(paging.firstMs);
        Figures[pagingKey("pd2", kind, when, book)].add(paging.secondMs);
        Figures[pagingKey("pd10", kind, when, book)].add(paging.lastMs);
        stuck += paging.stuck;
        state.SetIterationTime(paging.firstMs / 1000.0);
    }
    // Page Downs that left the top line where it was; none is expected.
    state.counters["stuck"] = stuck;
}

// ---------------------------------------------------------------------------
// The summary

const TFigure* figure(const std::string& key)
{
    const auto found = Figures.find(key);
    return found == Figures.end() ? nullptr : &found->second;
}

void printRatio(const char* what, const std::string& key, const std::string& ours, const std::string& book,
                double goal)
{
    const TFigure* plain = figure(key + "/plain/" + book);
    const TFigure* mine = figure(key + "/" + ours + "/" + book);
    if (!plain || !mine) {
        return; // filtered out of this run
    }
    const double ratio = plain->mean() > 0 ? mine->mean() / plain->mean() : 0.0;
    std::printf("  %-28s %-16s QPlainTextEdit %9.2f ms   %-8s %8.2f ms   ratio %.4f (goal <= %.2f) %s\n", what,
                book.c_str(), plain->mean(), ours.c_str(), mine->mean(), ratio, goal, ratio <= goal ? "ok" : "MISSED");
}

void printFrame(const char* what, const std::string& key, const std::string& book)
{
    const TFigure* plain = figure(key + "/plain/" + book);
    const TFigure* mine = figure(key + "/comfort/" + book);
    if (!mine) {
        return;
    }
    std::printf("  %-28s %-16s QPlainTextEdit %9.3f ms   comfort %8.3f ms (worst %7.3f)   goal < %.0f ms %s\n", what,
                book.c_str(), plain ? plain->mean() : 0.0, mine->mean(), mine->worst, FrameMs,
                mine->worst < FrameMs ? "ok" : (mine->mean() < FrameMs ? "ok on average" : "MISSED"));
}

void printSpacing(const std::string& book)
{
    const TFigure* change = figure("spacing/comfort/" + book);
    if (!change) {
        return;
    }
    const TFigure* queued = figure("spacingqueued/comfort/" + book);
    const TFigure* warmup = figure("warmup/comfort/" + book);
    const TPositionCheck& check = PositionChecks["spacing/comfort/" + book];
    std::printf("  %-28s %-16s %d changes: mean %7.3f ms, worst %7.3f ms   goal worst < %.0f ms %s\n",
                "line spacing + repaint", book.c_str(), change->count, change->mean(), change->worst, FrameMs,
                change->worst < FrameMs ? "ok" : "MISSED");
    if (queued) {
        std::printf("  %-28s %-16s the event loop's turn after it: mean %7.3f ms, worst %7.3f ms\n", "", "",
                    queued->mean(), queued->worst);
    }
    if (warmup) {
        std::printf("  %-28s %-16s (glyph warmer done %.0f ms after the book was shown)\n", "", "", warmup->mean());
    }
    std::printf("  %-28s %-16s top line kept in %d of %d changes\n", "", "", check.checked - check.moved,
                check.checked);
    for (const std::string& note : check.notes) {
        std::printf("  %-28s %-16s   moved: %s\n", "", "", note.c_str());
    }
}

void printPaging(const char* what, const std::string& kind, TWhen when, const std::string& book)
{
    const TFigure* first = figure(pagingKey("pd1", kind, when, book));
    if (!first) {
        return;
    }
    const TFigure* second = figure(pagingKey("pd2", kind, when, book));
    const TFigure* last = figure(pagingKey("pd10", kind, when, book));
    const TFigure* open = figure(pagingKey("open", kind, when, book));
    const TFigure* warm = figure(pagingKey("warm", kind, when, book));
    char waited[48] = "";
    if (warm) {
        std::snprintf(waited, sizeof waited, ", warmer done %.0f ms later", warm->mean());
    }
    std::printf("  %-30s %-6s 1st %7.2f ms (worst %7.2f)  2nd %6.2f  10th %6.2f  [opened in %6.1f ms%s]  %s\n", what,
                whenName(when), first->mean(), first->worst, second->mean(), last->mean(), open->mean(), waited,
                kind == "plain"             ? "baseline"
                    : first->worst < FrameMs  ? "ok"
                    : first->mean() < FrameMs ? "ok on average"
                                              : "MISSED");
}

void reportSummary()
{
    std::printf("\nMeans of this run (comfort = our view with line spacing 1.8, margins 4/4, first-line indent;\n"
                "reader = our view with the default layout; ratio = ours / baseline):\n");
    for (const char* book : Books) {
        printRatio("set text + first paint", "settext", "comfort", book, 0.1);
        printRatio("  (default layout)", "settext", "reader", book, 0.1);
    }
    for (const char* book : Books) {
        printFrame("scroll step + paint", "step", book);
        printFrame("jump to end + paint", "jumpend", book);
    }
    std::printf("\nChanging the line spacing (%s) at the top, the middle, the end and %d other places:\n",
                "cycling 1.8 -> 2.2 -> 3.0 -> 1.0 -> 1.4 -> 1.8", RandomPlaces);
    for (const char* book : Books) {
        printSpacing(book);
    }
    std::printf("\nPage Down + repaint after the book opened (goal: the first under %.0f ms); \"now\": nothing "
                "runs between\nopening and the presses, \"events\": one turn of the event loop before each, \"glance\": "
                "the event loop\nruns for %d ms before each, as while a reader looks at the page, \"warm\": after "
                "the glyph warmer is done:\n",
                FrameMs, GlanceMs);
    const std::string book = BigBook;
    const TWhen whens[] = {TWhen::Now, TWhen::OneTurn, TWhen::Glance, TWhen::Warm};
    for (TWhen when : whens) {
        printPaging("QPlainTextEdit", "plain", when, book);
        printPaging("view, default layout", "reader", when, book);
        printPaging("view, reopened half way", "reader-middle", when, book);
        printPaging("view, comfortable layout", "comfort", when, book);
        printPaging("main window, default layout", "window", when, book);
        printPaging("main window, comfortable", "window-comfort", when, book);
        printPaging("view, comfortable, unhinted", "comfort-unhinted", when, book);
    }
    std::printf("  (%s)\n", book.c_str());
}

void registerAll()
{
    for (const std::string book : Books) {
        for (const std::string kind : {"plain", "reader", "comfort"}) {
            addTimed("SetTextAndPaint/" + kind + "/" + book, SetTextAndPaint, kind, book)->Iterations(3);
        }
        for (const std::string kind : {"plain", "comfort"}) {
            addTimed("ScrollStep/" + kind + "/" + book, ScrollStepAndPaint, kind, book)->Iterations(200);
            addTimed("JumpToEnd/" + kind + "/" + book, JumpToEndAndPaint, kind, book)->Iterations(3);
        }
        const auto changes = static_cast<int>(spacingPlaces().size() * std::size(SpacingCycle));
        addTimed("LineSpacingChange/comfort/" + book, LineSpacingChange, book)->Iterations(changes);
    }
    const TWhen whens[] = {TWhen::Now, TWhen::OneTurn, TWhen::Glance, TWhen::Warm};
    for (TWhen when : whens) {
        const std::string name = std::string("/") + whenName(when) + "/" + BigBook;
        if (when != TWhen::Warm) { // the stock view warms nothing
            addTimed("FirstPageDown/plain" + name, FirstPageDown, std::string("plain"), std::string(BigBook), when)
                ->Iterations(2);
        }
        for (const std::string kind : {"reader", "reader-middle", "comfort", "window", "window-comfort", "comfort-unhinted"}) {
            addTimed("FirstPageDown/" + kind + name, FirstPageDown, kind, std::string(BigBook), when)->Iterations(5);
        }
    }
}

TWhen whenNamed(const std::string& name)
{
    if (name == "events") {
        return TWhen::OneTurn;
    }
    if (name == "glance") {
        return TWhen::Glance;
    }
    return name == "warm" ? TWhen::Warm : TWhen::Now;
}

// The profiling mode: the same opening and paging, printed per repeat. The
// first repeat is the one a reader meets; the others show the same with
// the glyphs cached.
int runPageDownDriver(const std::string& kind, const std::string& when, const std::string& book, int repeats)
{
    if (!QFile::exists(bookPath(book))) {
        std::fprintf(stderr, "book missing: python3 ../shared/corpus/build_corpus.py bench/books\n");
        return 1;
    }
    for (int i = 0; i < repeats; ++i) {
        const TPaging paging = openAndPage(kind, book, whenNamed(when));
        std::printf("%s %s %s: opened %.1f ms, Page Down 1st %.2f ms, 2nd %.2f ms, 10th %.2f ms%s\n", kind.c_str(),
                    when.c_str(), book.c_str(), paging.openMs, paging.firstMs, paging.secondMs, paging.lastMs,
                    paging.stuck > 0 ? " (some did not move)" : "");
        std::fflush(stdout);
    }
    return 0;
}

// Child mode of FirstPageDown: one opening, the figures on one line.
int runPageDownChild(const std::string& kind, const std::string& when, const std::string& book)
{
    const TPaging paging = openAndPage(kind, book, whenNamed(when));
    std::printf("%.4f %.4f %.4f %.4f %.4f %d\n", paging.openMs, paging.warmMs, paging.firstMs, paging.secondMs,
                paging.lastMs, paging.stuck);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSkinCtrlModule skin;
    if (argc >= 5 && std::strcmp(argv[1], ChildOption) == 0) {
        return runPageDownChild(argv[2], argv[3], argv[4]);
    }
    if (argc >= 5 && std::strcmp(argv[1], "--pagedown") == 0) {
        return runPageDownDriver(argv[2], argv[3], argv[4], argc >= 6 ? std::max(1, std::atoi(argv[5])) : 3);
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportSummary();
    return 0;
}
