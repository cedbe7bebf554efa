// The statistics page over five years of daily reading in 2,000 books: how
// long the page takes from Reload, as the window calls it each time the page
// shows, to its first paint, against the same page over an empty library in
// the same run. And the shelf with each book's reading summed in: Shelf()
// over those books and days, against the same books without a day read.
// And what counting the reading time costs the reading view: Page Downs and
// their paints in the window's own view over the 8 MB book, with the
// controller watching the window and the view, against the same presses
// without it, the two taking turns; and how often its timer looked.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "bench/ViewUnderTest.h"
#include "library/Library.h"
#include "library/ReadingStats.h"
#include "library/Sqlite.h"
#include "library/widgets/ReadingTimeController.h"
#include "library/widgets/StatsPage.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"

namespace {

using namespace bench;

constexpr int kBooks = 2000;
constexpr int kYears = 5;
constexpr int kBooksADay = 6;
constexpr double kShowGoalMs = 100;
const QSize kPageSize(1200, 800);
const QDate kToday(2024, 5, 6);
const char* const kPagedBook = "book8m.gbk.txt";
constexpr int kKeys = 2000;
constexpr int kKeyRounds = 6;

double ElapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Small books, each with a first line of its own so the library takes each
// for a book of its own; written once, imported into each library.
struct TBookFiles {
    QTemporaryDir Dir;
    QStringList Paths;

    TBookFiles()
    {
        for (int i = 0; i < kBooks; ++i) {
            const QString path = Dir.filePath(QStringLiteral("《书名%1》作者：作者%1.txt").arg(i));
            const QByteArray text = QStringLiteral("《书名%1》\n作者：作者%1\n\n第一章\n").arg(i).toUtf8()
                                    + QByteArray(2000, char('a' + i % 26));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
                Paths.clear();
                return;
            }
            Paths << path;
        }
    }
};

TBookFiles& Files()
{
    static TBookFiles files;
    return files;
}

// A library of `books` books, each with a length and a place, and `years`
// of daily reading in several of them each day.
struct TBenchLibrary {
    QTemporaryDir Dir;
    TLibrary Library{Dir.filePath(QStringLiteral("Library.db"))};
    TReadingStats Stats{Library};
    qint64 Rows = 0;

    TBenchLibrary(int books, int years)
    {
        ImportBooks(books);
        Library.Db().Exec("UPDATE books SET length = 200000 + id * 997 % 800000, percent = id % 100");
        for (int year = 0; year < years; ++year) {
            ReadYear(year);
        }
    }

    void ImportBooks(int books)
    {
        std::vector<TFoundBook> batch;
        for (int i = 0; i < books && i < Files().Paths.size(); ++i) {
            if (std::optional<TFoundBook> found = TFoundBook::Read(Files().Paths[i])) {
                batch.push_back(std::move(*found));
            }
        }
        Library.Import(batch);
    }

    // A year back from today, a year at a time: one transaction each.
    void ReadYear(int year)
    {
        std::vector<qint64> ids;
        for (const TShelfBook& book : Library.Shelf()) {
            ids.push_back(book.Id);
        }
        std::vector<TReadingPortion> portions;
        for (int day = year * 365; day < (year + 1) * 365 && !ids.empty(); ++day) {
            for (int k = 0; k < kBooksADay; ++k) {
                const qint64 minutes = 5 + (day * 13 + k * 7) % 40;
                const qint64 book = ids[size_t(day * 7 + k * 331) % ids.size()];
                portions.push_back({book, kToday.addDays(-day), minutes * 60000, minutes * 450, 1 + k % 2});
            }
        }
        Rows += Stats.Add(portions) ? qint64(portions.size()) : 0;
    }
};

TBenchLibrary& Empty()
{
    static TBenchLibrary library(0, 0);
    return library;
}

TBenchLibrary& BooksOnly()
{
    static TBenchLibrary library(kBooks, 0);
    return library;
}

TBenchLibrary& YearsOfReading()
{
    static TBenchLibrary library(kBooks, kYears);
    return library;
}

// The page as the window holds it: one page of a stack, shown in place of
// another. A new page each time, so every paint is its first.
double ReloadAndFirstPaint(TReadingStats& stats)
{
    QStackedWidget stack;
    stack.addWidget(new QWidget(&stack));
    auto* page = new TStatsPage(&stats, [] { return kToday; }, &stack);
    stack.addWidget(page);
    stack.resize(kPageSize);
    stack.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    page->Reload();
    stack.setCurrentWidget(page);
    // The chart lays its axes out in posted events.
    QCoreApplication::sendPostedEvents();
    stack.repaint();
    return ElapsedMs(clock);
}

void PageShown(benchmark::State& state, std::string key, TBenchLibrary* (*library)())
{
    TReadingStats& stats = library()->Stats;
    ReloadAndFirstPaint(stats); // once untimed: the first of all pays for Qt Charts' own start
    runTimed(state, key, [&](benchmark::State&) { return ReloadAndFirstPaint(stats); });
    state.counters["rows"] = double(library()->Rows);
}

void ShelfRead(benchmark::State& state, std::string key, TBenchLibrary* (*library)())
{
    TLibrary& books = library()->Library;
    size_t count = 0;
    runTimed(state, key, [&](benchmark::State&) {
        QElapsedTimer clock;
        clock.start();
        count = books.Shelf().size();
        return ElapsedMs(clock);
    });
    if (count != size_t(kBooks)) {
        state.SkipWithError("the shelf does not hold every book");
    }
}

// The reading view as the main window holds it: made by the factory, the
// scroll bar beside it, in a shown window of its own, the book on show and
// its glyphs drawn once, so neither side pays for the first meeting of a
// character. The book is recorded in a library of its own, as every book
// the reader opens is, or the controller would not count it.
struct TShownBook {
    QTemporaryDir Dir;
    TLibrary Library{Dir.filePath(QStringLiteral("Library.db"))};
    QWidget Window;
    TTextView* View = nullptr;
    QAbstractScrollArea* Area = nullptr;
    bool Recorded = false;

    TShownBook()
    {
        auto* row = new QHBoxLayout(&Window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        View = CreateTextView(&Window);
        auto* bar = new QScrollBar(Qt::Vertical, &Window);
        row->addWidget(View->widget());
        row->addWidget(bar);
        View->setViewFont(readingFont());
        View->attachScrollBar(bar);
        Area = qobject_cast<QAbstractScrollArea*>(View->widget());
        Window.resize(ViewSize + QSize(bar->sizeHint().width(), 0));
        Window.show();
        Window.activateWindow();
        QCoreApplication::processEvents();
        View->setText(decodedBook(kPagedBook));
        Paint();
        QElapsedTimer idle;
        idle.start();
        auto* reader = dynamic_cast<TReaderView*>(View);
        while (reader && !reader->glyphsWarm() && idle.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        TBookPlace place;
        place.FileName = bookPath(kPagedBook);
        Recorded = Library.Record(place);
    }

    void Paint() { (Area ? Area->viewport() : View->widget())->repaint(); }

    // The controller as the main window makes it, its first look taken as
    // the window takes it once the book is in place: that starts its timer.
    std::unique_ptr<TReadingTimeController> Count()
    {
        TReadingTimeController::TParts parts;
        parts.Window = &Window;
        parts.Text = View->widget();
        parts.Library = &Library;
        parts.ShownFile = [] { return bookPath(kPagedBook); };
        parts.Position = [this] { return View->topPosition(); };
        parts.Length = [this] { return View->textLength(); };
        auto controller = std::make_unique<TReadingTimeController>(std::move(parts), nullptr);
        controller->Look();
        return controller;
    }
};

void PressPageDown(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// How often the controller's timer looked while the keys were pressed.
struct TTicks {
    int Interval = 0;
    int Fired = 0;
    double Seconds = 0;
};
TTicks Ticks;

// Microseconds a Page Down takes, its paint and the event loop's turn after
// it counted in: the turn is where the controller's timer runs. Every pass
// starts at the same place, so both sides turn the same pages.
double PageDownsUs(TShownBook& shown, int start, int& pagedTo)
{
    shown.View->setTopPosition(start);
    shown.Paint();
    QCoreApplication::processEvents();
    QWidget* target = shown.View->keyTarget();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kKeys; ++i) {
        PressPageDown(target);
        shown.Paint();
        QCoreApplication::processEvents();
    }
    const double us = double(clock.nsecsElapsed()) / 1e3;
    pagedTo = shown.View->topPosition();
    return us / kKeys;
}

double CountedPageDownsUs(TShownBook& shown, int start, int& pagedTo)
{
    const std::unique_ptr<TReadingTimeController> controller = shown.Count();
    Ticks.Interval = controller->Timer()->interval();
    int fired = 0;
    QObject::connect(controller->Timer(), &QTimer::timeout, [&fired] { ++fired; });
    QElapsedTimer wall;
    wall.start();
    const double us = PageDownsUs(shown, start, pagedTo);
    Ticks.Seconds += double(wall.nsecsElapsed()) / 1e9;
    Ticks.Fired += fired;
    return us;
}

// The two sides take turns, each going first every other round, so a
// drift of the machine over the run falls on both alike.
void PagingCounted(benchmark::State& state)
{
    if (!haveBook(state, kPagedBook)) {
        return;
    }
    TShownBook shown;
    if (!shown.Recorded) {
        state.SkipWithError("the book could not be recorded in the library");
        return;
    }
    const int start = shown.View->textLength() / 10;
    int round = 0;
    for (auto _ : state) {
        int plainTo = 0;
        int countedTo = 0;
        double plain = 0;
        double counted = 0;
        if (round++ % 2 == 0) {
            plain = PageDownsUs(shown, start, plainTo);
            counted = CountedPageDownsUs(shown, start, countedTo);
        } else {
            counted = CountedPageDownsUs(shown, start, countedTo);
            plain = PageDownsUs(shown, start, plainTo);
        }
        if (plainTo <= start || plainTo != countedTo) {
            state.SkipWithError("the pages turned differ, or none turned");
            return;
        }
        Figures["keys/plain"].add(plain);
        Figures["keys/counted"].add(counted);
        state.SetIterationTime((plain + counted) * kKeys / 1e6);
    }
}

const TFigure* Figure(const std::string& key)
{
    const auto found = Figures.find(key);
    return found == Figures.end() || found->second.count == 0 ? nullptr : &found->second;
}

void PrintRow(const char* what, const TFigure& figure)
{
    std::printf("  %-44s %8.2f %8.2f %8.2f\n", what, figure.mean(), figure.best, figure.worst);
}

void PrintPage()
{
    const TFigure* empty = Figure("page/empty");
    const TFigure* big = Figure("page/years");
    if (!empty || !big) {
        return;
    }
    std::printf("\nThe statistics page, Reload to its first paint in a %dx%d window (ms):\n", kPageSize.width(),
                kPageSize.height());
    std::printf("  %-44s %8s %8s %8s\n", "", "mean", "best", "worst");
    PrintRow("empty library (baseline)", *empty);
    const std::string years = std::to_string(kBooks) + " books, " + std::to_string(kYears) + " years, "
                              + std::to_string(YearsOfReading().Rows) + " days read";
    PrintRow(years.c_str(), *big);
    std::printf("  big / empty: mean %.2f, worst %.2f   goal: worst < %.0f ms  %s\n", big->mean() / empty->mean(),
                big->worst / empty->worst, kShowGoalMs, big->worst < kShowGoalMs ? "ok" : "MISSED");
}

void PrintShelf()
{
    const TFigure* plain = Figure("shelf/books");
    const TFigure* read = Figure("shelf/years");
    if (!plain || !read) {
        return;
    }
    std::printf("\nTLibrary::Shelf() over %d books (ms):\n", kBooks);
    std::printf("  %-44s %8s %8s %8s\n", "", "mean", "best", "worst");
    PrintRow("no day read (baseline)", *plain);
    PrintRow("with their reading summed in", *read);
    std::printf("  with reading / without: mean %.2f\n", read->mean() / plain->mean());
}

void PrintCounting()
{
    const TFigure* plain = Figure("keys/plain");
    const TFigure* counted = Figure("keys/counted");
    if (!plain || !counted) {
        return;
    }
    std::printf("\nReading time counted while paging: %d Page Downs, each painted, in a %dx%d view of %s,\n"
                "%d rounds taking turns (us a key):\n",
                kKeys, ViewSize.width(), ViewSize.height(), kPagedBook, plain->count);
    std::printf("  %-44s %8s %8s %8s\n", "", "mean", "best", "worst");
    PrintRow("no controller (baseline)", *plain);
    PrintRow("TReadingTimeController watching", *counted);
    // The best of each side is the least disturbed by whatever else the
    // machine was doing, so it is given beside the means.
    const double more = counted->mean() - plain->mean();
    const double moreAtBest = counted->best - plain->best;
    std::printf("  with - without: mean %+.2f us a key (%+.2f%%), best %+.2f us a key (%+.2f%%)\n", more,
                100 * more / plain->mean(), moreAtBest, 100 * moreAtBest / plain->best);
    std::printf("  its timer: every %d ms; fired %d times in %.1f s of paging (%.2f a second)  %s\n", Ticks.Interval,
                Ticks.Fired, Ticks.Seconds, Ticks.Fired / Ticks.Seconds,
                Ticks.Fired <= Ticks.Seconds ? "at most once a second" : "MORE than once a second");
}

void RegisterAll()
{
    addTimed("StatsPageShown/empty", PageShown, std::string("page/empty"), +[] { return &Empty(); })
        ->Iterations(20);
    addTimed("StatsPageShown/2000books_5years", PageShown, std::string("page/years"),
             +[] { return &YearsOfReading(); })
        ->Iterations(20);
    addTimed("Shelf/2000books", ShelfRead, std::string("shelf/books"), +[] { return &BooksOnly(); })
        ->Iterations(30);
    addTimed("Shelf/2000books_5years", ShelfRead, std::string("shelf/years"), +[] { return &YearsOfReading(); })
        ->Iterations(30);
    benchmark::RegisterBenchmark("PageDown/8m_reading_time_counted", PagingCounted)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kKeyRounds);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintPage();
    PrintShelf();
    PrintCounting();
    return 0;
}
