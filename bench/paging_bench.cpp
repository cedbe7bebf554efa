// The paged view against itself left scrolling, on the 40 MB book and on a
// 20 MB book of one paragraph: a page turn and its paint, in the middle of
// the book and right after opening, in one column and in two; opening and
// opening at a remembered place; how long a Page Down waits while the
// chapter's pages are still being counted; and the peak memory of a
// process reading in pages. Every figure is printed beside its baseline
// of the same run: the scrolling view's Page Down and repaint at the same
// size and font.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "bench/ViewUnderTest.h"
#include "view/PagedView.h"

namespace {

using namespace bench;

const char* const BigBook = "book40m.gbk.txt";
// The big book's first ten million characters without their line breaks.
const char* const OneLineBook = "oneline20m";
const char* const Books[] = {BigBook, OneLineBook};
// A maximised window: room for two columns of the reading font.
const QSize WideSize(1280, 760);
constexpr double FrameMs = 16.0;
constexpr int Turns = 200;
// Turns from one place before the next random place.
constexpr int TurnsPerPlace = 50;
constexpr int PostedTurns = 100;
constexpr int MemoryTurns = 50;
constexpr int CountLimitMs = 5000;

// Columns on show in double mode, and Page Downs posted while counting ran.
std::map<std::string, int> Notes;

struct TBook {
    QString text;
    std::vector<int> chapters;
};

// Lines that begin with 第 and have 章 close after: the big book's headings.
std::vector<int> chapterStarts(const QString& text)
{
    std::vector<int> starts;
    qsizetype line = 0;
    while (line < text.size()) {
        qsizetype end = text.indexOf(u'\n', line);
        if (end < 0) {
            end = text.size();
        }
        const QStringView head = QStringView(text).sliced(line, std::min<qsizetype>(end - line, 20));
        if (head.startsWith(u'第') && head.contains(u'章')) {
            starts.push_back(int(line));
        }
        line = end + 1;
    }
    return starts;
}

const TBook& bookNamed(const std::string& name)
{
    static std::map<std::string, TBook> books;
    auto found = books.find(name);
    if (found == books.end()) {
        TBook book;
        if (name == OneLineBook) {
            book.text = decodedBook(BigBook).left(10'000'000);
            book.text.remove(u'\r');
            book.text.remove(u'\n');
        } else {
            book.text = decodedBook(name);
            book.chapters = chapterStarts(book.text);
        }
        found = books.emplace(name, std::move(book)).first;
    }
    return found->second;
}

// How a view under test shows the book; the scroll kinds are the baselines.
struct TKind {
    TPageMode mode;
    QSize size;
    bool animate;
};
const std::map<std::string, TKind> Kinds = {
    {"scroll", {TPageMode::Scroll, ViewSize, false}},
    {"scroll-wide", {TPageMode::Scroll, WideSize, false}},
    {"single", {TPageMode::Single, ViewSize, false}},
    {"double", {TPageMode::Double, WideSize, false}},
    {"single-animated", {TPageMode::Single, ViewSize, true}},
};

// A shown paged view with the scroll bar the window attaches, its mode set
// before the text arrives, as the window does with a saved setting.
class TPagedUnderTest {
public:
    explicit TPagedUnderTest(const std::string& kind)
        : FBar(std::make_unique<QScrollBar>(Qt::Vertical))
        , FView(std::make_unique<TPagedView>())
    {
        const TKind& how = Kinds.at(kind);
        FView->setViewFont(readingFont());
        FView->attachScrollBar(FBar.get());
        FView->setTurnAnimation(how.animate);
        FView->setPageMode(how.mode);
        FView->resize(how.size);
        FView->show();
        QCoreApplication::processEvents();
    }

    TPagedView* view() const { return FView.get(); }
    void paint() { FView->viewport()->repaint(); }

    void open(const TBook& book)
    {
        FView->setText(book.text);
        FView->setChapterStarts(book.chapters);
    }

    // What the reader does to see the next page: a turn in pages, the
    // Page Down key in the scroll.
    void pageDown()
    {
        if (FView->paged()) {
            FView->nextPage();
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(FView->keyTarget(), &press);
        }
    }

    double pageDownAndPaintMs()
    {
        QElapsedTimer clock;
        clock.start();
        pageDown();
        paint();
        return elapsedMs(clock);
    }

private:
    // Declared first, so the view that holds it goes first.
    std::unique_ptr<QScrollBar> FBar;
    std::unique_ptr<TPagedView> FView;
};

// The same random places every run, so runs compare.
int middlePlace(std::mt19937& random, const QString& text)
{
    return int(std::uniform_real_distribution<double>(0.2, 0.8)(random) * double(text.size()));
}

// Runs the event loop until `done`, or for `limitMs` at most.
template <typename Done>
void spinUntil(Done done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// ---------------------------------------------------------------------------
// Turning and opening

// Turns from random places in the middle, the glyphs warm; between turns
// one turn of the event loop runs, untimed, as between a reader's presses.
void TurnAndPaint(benchmark::State& state, std::string kind, std::string book)
{
    if (!haveBook(state, BigBook)) {
        return;
    }
    const TBook& volume = bookNamed(book);
    TPagedUnderTest shown(kind);
    shown.open(volume);
    shown.paint();
    // The glyphs all drawn once, so the kind measured first does not pay
    // for those of all the others.
    spinUntil([&] { return shown.view()->glyphsWarm(); }, 30000);
    Notes["columns/" + kind] = shown.view()->columnCount();
    std::mt19937 random(20240611);
    int turned = 0;
    runTimed(state, "turn/" + kind + "/" + book, [&](benchmark::State&) {
        if (turned++ % TurnsPerPlace == 0) {
            shown.view()->setTopPosition(middlePlace(random, volume.text));
            shown.paint();
        }
        QCoreApplication::processEvents();
        return shown.pageDownAndPaintMs();
    });
}

// The first turn after the book was set and painted in a new view.
void FirstTurnAndPaint(benchmark::State& state, std::string kind, std::string book)
{
    if (!haveBook(state, BigBook)) {
        return;
    }
    const TBook& volume = bookNamed(book);
    const auto open = [&](TPagedUnderTest& shown) {
        shown.open(volume);
        shown.paint();
    };
    runTimed(state, "first/" + kind + "/" + book, [&](benchmark::State& s) {
        return timeOnNew<TPagedUnderTest>(s, kind, open, [](TPagedUnderTest& shown) { shown.pageDownAndPaintMs(); });
    });
}

// setText and the first paint in a new shown view, in pages and in the
// scroll; at `where` (0..1 of the text) the book reopens at a remembered
// place. The two open in turn, first one then the other, so neither meets
// the glyphs colder or the machine busier; the time reported is the pages'.
void OpenAndPaint(benchmark::State& state, std::string book, double where)
{
    if (!haveBook(state, BigBook)) {
        return;
    }
    const QString& text = bookNamed(book).text;
    const auto open = [&](TPagedUnderTest& shown) {
        shown.view()->setText(text);
        if (where > 0) {
            shown.view()->setTopPosition(int(double(text.size()) * where));
        }
        shown.paint();
    };
    const std::string key = where > 0 ? "openmiddle/" : "open/";
    const std::string kinds[] = {"scroll", "single"};
    for (const std::string& kind : kinds) {
        TPagedUnderTest warmup(kind);
        open(warmup);
    }
    int first = 0;
    for (auto _ : state) {
        double paged = 0;
        for (int i = 0; i < 2; ++i) {
            const std::string& kind = kinds[(first + i) % 2];
            const double ms = timeOnNew<TPagedUnderTest>(state, kind, [](TPagedUnderTest&) {}, open);
            Figures[key + kind + "/" + book].add(ms);
            paged = kind == "single" ? ms : paged;
        }
        first = 1 - first;
        state.SetIterationTime(paged / 1000.0);
    }
}

// ---------------------------------------------------------------------------
// Turning while the chapter's pages are counted

bool counted(const TPagedView* view)
{
    return view->pageNumber().count > 0;
}

// From posting Page Down, as the window system delivers it, until another
// page is on show and painted; the event loop runs meanwhile, counting
// included.
double postedTurnMs(TPagedUnderTest& shown)
{
    TPagedView* view = shown.view();
    const TPage before = view->shownPage();
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::postEvent(view->keyTarget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
    while (view->shownPage() == before && clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    shown.paint();
    return elapsedMs(clock);
}

// Page Downs posted at random moments of the event loop. "counting": the
// one-paragraph book, one chapter of the whole text, whose count runs long;
// "counted": the big book, each press waiting until its chapter is counted.
void PostedTurn(benchmark::State& state, std::string book, bool waitCounted)
{
    if (!haveBook(state, BigBook)) {
        return;
    }
    const TBook& volume = bookNamed(book);
    TPagedUnderTest shown("single");
    std::mt19937 random(20240611);
    shown.open(volume);
    shown.view()->setTopPosition(middlePlace(random, volume.text));
    shown.paint();
    const std::string key = std::string(waitCounted ? "posted-counted/" : "posted-counting/") + book;
    std::uniform_int_distribution<int> pause(2, 30);
    int whileCounting = 0;
    runTimed(state, key, [&](benchmark::State&) {
        if (waitCounted) {
            spinUntil([&] { return counted(shown.view()); }, CountLimitMs);
        }
        // A reader's pause, at a random moment of the counting.
        spinUntil([] { return false; }, pause(random));
        whileCounting += counted(shown.view()) ? 0 : 1;
        return postedTurnMs(shown);
    });
    Notes["whilecounting/" + key] = whileCounting;
}

// ---------------------------------------------------------------------------
// Peak memory, in a process of its own

const char* const PeakOption = "--peak";

// Child mode: decode the book, show it in the kind of view, page down
// MemoryTurns times and let the idle work finish, in pages the chapter's
// count, or run for CountLimitMs. Prints the whole process's peak, the
// peak while showing and the size before it, in kilobytes.
int runPeakChild(const std::string& kind, const std::string& book)
{
    const TBook& volume = bookNamed(book);
    if (volume.text.isEmpty()) {
        return 1;
    }
    TPagedUnderTest shown(kind);
    const long decodePeakKb = statusKb("VmHWM:");
    const bool reset = resetPeak();
    const long beforeKb = statusKb("VmRSS:");
    shown.open(volume);
    shown.paint();
    for (int i = 0; i < MemoryTurns; ++i) {
        shown.pageDown();
        shown.paint();
        QCoreApplication::processEvents();
    }
    // Both kinds draw the book's glyphs once while idle; only pages count.
    const TPagedView* view = shown.view();
    spinUntil([&] { return view->glyphsWarm() && (!view->paged() || counted(view)); }, CountLimitMs);
    QCoreApplication::processEvents();
    const long showPeakKb = statusKb("VmHWM:");
    reportPeak(std::max(decodePeakKb, showPeakKb), reset ? showPeakKb : 0, beforeKb);
    return 0;
}

TPeak peakOfChild(const std::string& kind, const std::string& book)
{
    return bench::peakOfChild(
        {QString::fromLatin1(PeakOption), QString::fromStdString(kind), QString::fromStdString(book)});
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

void printTurn(const char* what, const std::string& which, const std::string& base, const std::string& ours,
               const std::string& book)
{
    const TFigure* baseline = figure(which + "/" + base + "/" + book);
    const TFigure* mine = figure(which + "/" + ours + "/" + book);
    if (!baseline || !mine) {
        return; // filtered out of this run
    }
    std::printf("  %-30s %-16s %-11s %7.2f ms (worst %6.2f)   %-15s %7.2f ms (worst %6.2f)   %s\n", what,
                book.c_str(), base.c_str(), baseline->mean(), baseline->worst, ours.c_str(), mine->mean(),
                mine->worst, met(mine->worst <= FrameMs));
}

void printOpen(const char* what, const std::string& which, const std::string& book)
{
    const TFigure* scroll = figure(which + "/scroll/" + book);
    const TFigure* single = figure(which + "/single/" + book);
    if (!scroll || !single) {
        return;
    }
    // The best of each, what the work costs on a machine left alone, as
    // a check on the means' ratio when other processes were busy.
    const double ratio = scroll->mean() > 0 ? single->mean() / scroll->mean() : 0.0;
    std::printf("  %-26s %-16s scroll %6.2f ms (best %6.2f)   single %6.2f ms (best %6.2f)   ratio %.3f (best %.3f)  "
                " %s\n",
                what, book.c_str(), scroll->mean(), scroll->best, single->mean(), single->best, ratio,
                single->best / scroll->best, met(ratio <= 1.0));
}

void printPosted()
{
    const std::string countingKey = std::string("posted-counting/") + OneLineBook;
    const TFigure* done = figure(std::string("posted-counted/") + BigBook);
    const TFigure* counting = figure(countingKey);
    if (!done || !counting) {
        return;
    }
    std::printf("  counted   %-16s mean %6.2f ms  worst %6.2f ms   (baseline)\n", BigBook, done->mean(), done->worst);
    std::printf("  counting  %-16s mean %6.2f ms  worst %6.2f ms   %d of %d posted while counting ran   %s\n",
                OneLineBook, counting->mean(), counting->worst, Notes["whilecounting/" + countingKey],
                counting->count, met(counting->worst <= FrameMs));
}

void printPeaks()
{
    for (const char* book : Books) {
        if (bookNamed(book).text.isEmpty()) {
            continue;
        }
        const TPeak scroll = peakOfChild("scroll", book);
        const TPeak single = peakOfChild("single", book);
        const double ratio = scroll.totalMb > 0 ? single.totalMb / scroll.totalMb : 0.0;
        std::printf("  %-16s scroll %7.1f MB   single %7.1f MB   ratio %.3f   %s\n", book, scroll.totalMb,
                    single.totalMb, ratio, met(ratio <= 1.10));
        std::printf("  %-16s   showing and paging, above the decoded text: scroll %7.1f MB   single %7.1f MB\n", "",
                    scroll.showingMb, single.showingMb);
    }
}

void reportSummary()
{
    std::printf("\nPage Down + repaint, the scrolling view (baseline) beside a page turn + repaint; goal: worst "
                "<= %.0f ms.\n%d turns from random middle places; the first turn after opening in a new view:\n",
                FrameMs, Turns);
    for (const char* book : Books) {
        printTurn("middle, one column 655x331", "turn", "scroll", "single", book);
        printTurn("middle, two columns 1280x760", "turn", "scroll-wide", "double", book);
        printTurn("middle, sliding, first frame", "turn", "scroll", "single-animated", book);
        printTurn("first, one column 655x331", "first", "scroll", "single", book);
        printTurn("first, two columns 1280x760", "first", "scroll-wide", "double", book);
    }
    if (Notes.contains("columns/double") && Notes["columns/double"] != 2) {
        std::printf("  (double mode showed %d column at 1280x760)\n", Notes["columns/double"]);
    }
    std::printf("\nOpening in pages against opening in the scroll, the two in turn, 655x331; goal: ratio of the "
                "means <= 1\n(single / scroll):\n");
    for (const char* book : Books) {
        printOpen("setText + first paint", "open", book);
        printOpen("setText + middle + paint", "openmiddle", book);
    }
    std::printf("\nPage Down posted to the one-column view until the next page is painted, the event loop "
                "running;\ngoal: worst <= %.0f ms while the chapter's pages are counted:\n",
                FrameMs);
    printPosted();
    std::printf("\nPeak resident memory of a process that decoded the book, showed it at 655x331, paged down %d "
                "times\nand let the idle work run (the glyphs drawn once; in pages the chapter's count), at most %d "
                "s;\ngoal: ratio <= 1.10:\n",
                MemoryTurns, CountLimitMs / 1000);
    printPeaks();
}

void registerAll()
{
    for (const std::string book : Books) {
        for (const std::string kind : {"scroll", "single", "scroll-wide", "double", "single-animated"}) {
            addTimed("TurnAndPaint/" + kind + "/" + book, TurnAndPaint, kind, book)->Iterations(Turns);
        }
        for (const std::string kind : {"scroll", "single", "scroll-wide", "double"}) {
            addTimed("FirstTurnAndPaint/" + kind + "/" + book, FirstTurnAndPaint, kind, book)->Iterations(5);
        }
        addTimed("OpenAndPaint/single-and-scroll/" + book, OpenAndPaint, book, 0.0)->Iterations(20);
        addTimed("OpenAtMiddleAndPaint/single-and-scroll/" + book, OpenAndPaint, book, 0.5)->Iterations(20);
    }
    addTimed(std::string("PostedTurn/counted/") + BigBook, PostedTurn, std::string(BigBook), true)
        ->Iterations(PostedTurns);
    addTimed(std::string("PostedTurn/counting/") + OneLineBook, PostedTurn, std::string(OneLineBook), false)
        ->Iterations(PostedTurns);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], PeakOption) == 0) {
        return runPeakChild(argv[2], argv[3]);
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportSummary();
    return 0;
}
