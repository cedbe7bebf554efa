// The shelf with a big library. Ten thousand books against a hundred: how
// long the shelf takes from being asked for to its first paint, and how
// long each keystroke in its filter takes to show, in both views. An import
// of a folder of ten thousand small books against a plain walk reading the
// same bytes, with the gaps it leaves in the window's event loop against
// those of an idle loop. And the 40 MB book opened from the shelf against
// the same book opened from the history, to its first paint.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/BookIdentity.h"
#include "library/Library.h"
#include "library/widgets/ShelfImport.h"
#include "library/widgets/ShelfModel.h"
#include "library/widgets/ShelfPage.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/widgets/MessageBox.h"
#include "reader/MainFormFM.h"
#include "reader/ShellPages.h"
#include "reader/SkinCtrlDM.h"
#include "view/TextView.h"

namespace {

constexpr int kBigShelf = 10000;
constexpr int kSmallShelf = 100;
constexpr int kFolders = 4;
constexpr qint64 kMinBook = 2 * 1024;
constexpr qint64 kMaxBook = 20 * 1024;
// What TBookHead reads of a file, so the plain walk reads what the import does.
constexpr qint64 kHeadBytes = TBookIdentity::MaxHeadLength;
constexpr double kShowGoalMs = 100;
// One frame at 60 Hz.
constexpr double kFrameMs = 16;
// How much slower than the history the shelf may open a book and still
// count as no slower: two timings of the same open differ by about as much.
constexpr double kOpenNoise = 0.05;
const QSize kWindowSize(1200, 800);
const QString BigBook = QStringLiteral(READER_BENCH_BOOKS_DIR "/book40m.gbk.txt");
const QString Corpus = QStringLiteral(READER_BENCH_CORPUS_DIR "/sample.gbk.txt");

struct TSamples {
    std::vector<double> Ms;

    void Add(double ms) { Ms.push_back(ms); }
    // The nearest-rank percentile; 50 is the median, 100 the worst.
    double At(double percent) const
    {
        if (Ms.empty()) {
            return 0;
        }
        std::vector<double> sorted = Ms;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = static_cast<size_t>(percent / 100.0 * double(sorted.size() - 1) + 0.5);
        return sorted[std::min(rank, sorted.size() - 1)];
    }
    double Median() const { return At(50); }
    double Worst() const { return At(100); }
};
std::map<std::string, TSamples> Figures;

struct TImportRun {
    int Found = 0;
    int Added = 0;
    int Files = 0;
    double Mb = 0;
    double WalkBeforeMs = 0;
    double ImportMs = 0;
    double WalkAfterMs = 0;
};
std::optional<TImportRun> Imported;

double ElapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Lets the event loop run what is queued, the delayed layouts of the views
// among it, so a timing starts from a window at rest.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Notices when a view paints. A scroll area paints on its viewport.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(QWidget* view)
        : FPainted(view)
    {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(view)) {
            FPainted = area->viewport();
        }
        FPainted->installEventFilter(this);
    }

    void Arm() { FSeen = false; }
    // Runs the event loop until the view has painted; false when it did not
    // within ten seconds.
    bool Wait()
    {
        QElapsedTimer clock;
        clock.start();
        while (!FSeen && clock.elapsed() < 10000) {
            QCoreApplication::processEvents();
        }
        return FSeen;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FPainted && event->type() == QEvent::Paint) {
            FSeen = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* FPainted;
    bool FSeen = false;
};

// Ten thousand small books in a few folders, as a download folder of web
// novels holds them: each begins with its own title block, so each is a
// book of its own to the library, and goes on with real Chinese text.
struct TBookFolder {
    QTemporaryDir Dir;
    QStringList Paths;

    TBookFolder()
    {
        QFile source(Corpus);
        if (!source.open(QIODevice::ReadOnly)) {
            return;
        }
        const QByteArray text = source.readAll();
        for (int folder = 0; folder < kFolders; ++folder) {
            QDir(Dir.path()).mkdir(QStringLiteral("第%1批").arg(folder + 1));
        }
        for (int i = 0; i < kBigShelf; ++i) {
            const QString path =
                Dir.filePath(QStringLiteral("第%1批/《书名%2》作者：作者%2.txt").arg(i % kFolders + 1).arg(i));
            QByteArray book = platform::encodeAnsi(QStringLiteral("《书名%1》\r\n作者：作者%1\r\n\r\n").arg(i));
            // Sizes and starting points spread over the range and the corpus.
            const qint64 size = kMinBook + (qint64(i) * 7919) % (kMaxBook - kMinBook + 1);
            const qsizetype from = text.indexOf('\n', (qsizetype(i) * 104729) % (text.size() - kMaxBook)) + 1;
            book += text.mid(from, size - book.size());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(book) != book.size()) {
                Paths.clear();
                return;
            }
            Paths << path;
        }
    }
};

TBookFolder& Folder()
{
    static TBookFolder folder;
    return folder;
}

// A library holding the first `books` of the folder, taken in as an import
// takes them.
struct TShelfLibrary {
    QTemporaryDir Dir;
    std::unique_ptr<TLibrary> Library;

    explicit TShelfLibrary(int books)
        : Library(std::make_unique<TLibrary>(Dir.filePath(QStringLiteral("Library.db"))))
    {
        const QStringList& paths = Folder().Paths;
        std::vector<TFoundBook> batch;
        for (int i = 0; i < books && i < paths.size(); ++i) {
            if (std::optional<TFoundBook> found = TFoundBook::Read(paths[i])) {
                batch.push_back(std::move(*found));
            }
            if (batch.size() == 500) {
                Library->Import(batch);
                batch.clear();
            }
        }
        Library->Import(batch);
    }
};

TLibrary* LibraryOf(int books)
{
    static std::map<int, std::unique_ptr<TShelfLibrary>> libraries;
    auto& library = libraries[books];
    if (!library) {
        library = std::make_unique<TShelfLibrary>(books);
    }
    return library->Library.get();
}

// The shelf as the shell holds it: one page of a stack, the other page
// standing in for the book.
class TShelfWindow {
public:
    explicit TShelfWindow(TLibrary* library)
    {
        FShelf = new TShelfPage(library, &FStack);
        FStack.addWidget(new QWidget(&FStack));
        FStack.addWidget(FShelf);
        FStack.resize(kWindowSize);
        FStack.show();
        Settle();
    }

    TShelfPage* Shelf() const { return FShelf; }
    void ShowBookPage()
    {
        FStack.setCurrentIndex(0);
        Settle();
    }
    // What TShellPages::ShowShelf does to the shelf.
    void ShowShelf()
    {
        FShelf->Reload();
        FStack.setCurrentWidget(FShelf);
    }

private:
    QStackedWidget FStack;
    TShelfPage* FShelf;
};

bool HaveFolder(benchmark::State& state)
{
    if (Folder().Paths.size() != kBigShelf) {
        state.SkipWithError("the books could not be written");
        return false;
    }
    return true;
}

std::string ShelfKey(const char* what, int books, bool covers)
{
    return std::string(what) + "/" + std::to_string(books) + (covers ? "/covers" : "/list");
}

// ---------------------------------------------------------------------------
// Showing the shelf and filtering it

void ShelfShown(benchmark::State& state, int books, bool covers)
{
    if (!HaveFolder(state)) {
        return;
    }
    TShelfWindow window(LibraryOf(books));
    window.Shelf()->ShowCovers(covers);
    TPaintWatch watch(window.Shelf()->CurrentView());
    for (auto _ : state) {
        window.ShowBookPage();
        watch.Arm();
        QElapsedTimer clock;
        clock.start();
        window.ShowShelf();
        if (!watch.Wait()) {
            state.SkipWithError("the shelf did not paint");
            break;
        }
        const double ms = ElapsedMs(clock);
        Figures[ShelfKey("show", books, covers)].Add(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["books"] = window.Shelf()->Model()->rowCount();
}

// A reader types the start of a title and takes it back.
const QString Typed = QStringLiteral("书名4");
constexpr int KeysPerRound = 6;

void Keystroke(QLineEdit* edit, int key)
{
    const int at = key % KeysPerRound;
    if (at < Typed.size()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Typed.mid(at, 1));
        QApplication::sendEvent(edit, &press);
    } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }
}

void FilterKeystroke(benchmark::State& state, int books, bool covers)
{
    if (!HaveFolder(state)) {
        return;
    }
    TShelfWindow window(LibraryOf(books));
    window.Shelf()->ShowCovers(covers);
    window.ShowShelf();
    Settle();
    QLineEdit* edit = window.Shelf()->FilterEdit();
    TPaintWatch watch(window.Shelf()->CurrentView());
    int key = 0;
    int narrowest = books;
    for (auto _ : state) {
        watch.Arm();
        QElapsedTimer clock;
        clock.start();
        Keystroke(edit, key++);
        if (!watch.Wait()) {
            state.SkipWithError("the shelf did not repaint");
            break;
        }
        const double ms = ElapsedMs(clock);
        narrowest = std::min(narrowest, window.Shelf()->Model()->rowCount());
        Figures[ShelfKey("key", books, covers)].Add(ms);
        state.SetIterationTime(ms / 1000.0);
        Settle();
    }
    if (narrowest == books) {
        state.SkipWithError("the filter did not take the keys");
    }
    state.counters["narrowest"] = narrowest;
}

// ---------------------------------------------------------------------------
// Importing a folder

// What an import cannot do with less: find every file under the folder and
// read its head. Returns the milliseconds; counts files and bytes.
double PlainWalk(const QString& folder, int& files, qint64& bytes)
{
    QElapsedTimer clock;
    clock.start();
    files = 0;
    bytes = 0;
    QDirIterator walk(folder, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        QFile file(walk.next());
        if (file.open(QIODevice::ReadOnly)) {
            bytes += file.read(kHeadBytes).size();
            ++files;
        }
    }
    return ElapsedMs(clock);
}

// The time between the ticks of a 1 ms timer: how long the event loop went
// without answering.
class TTickGaps : public QObject {
public:
    explicit TTickGaps(TSamples& gaps)
        : FGaps(gaps)
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            const qint64 now = FClock.nsecsElapsed();
            FGaps.Add(double(now - FLast) / 1e6);
            FLast = now;
        });
        FClock.start();
        FTimer.start();
    }

private:
    TSamples& FGaps;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
};

// Runs the event loop for `ms`.
void RunLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void ImportFolder(benchmark::State& state)
{
    if (!HaveFolder(state)) {
        return;
    }
    const QString folder = Folder().Dir.path();
    for (auto _ : state) {
        TImportRun run;
        qint64 bytes = 0;
        run.WalkBeforeMs = PlainWalk(folder, run.Files, bytes);
        run.Mb = double(bytes) / 1e6;

        QTemporaryDir libraryDir;
        TLibrary library(libraryDir.filePath(QStringLiteral("Library.db")));
        TShelfWindow window(&library);
        window.ShowShelf();
        Settle();
        TShelfImport* importer = window.Shelf()->Importer();
        QEventLoop loop;
        QElapsedTimer clock;
        QObject::connect(importer, &TShelfImport::Finished, &loop, [&] {
            run.ImportMs = ElapsedMs(clock);
            // The shelf reloads and repaints after the last batch: the
            // reader waits for that too.
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
        });
        {
            TTickGaps gaps(Figures["gap/import"]);
            clock.start();
            window.Shelf()->Import({folder});
            loop.exec();
        }
        run.Found = importer->Found();
        run.Added = importer->Added();
        {
            TTickGaps gaps(Figures["gap/idle"]);
            RunLoop(int(run.ImportMs) + 100);
        }
        run.WalkAfterMs = PlainWalk(folder, run.Files, bytes);
        Imported = run;
        state.SetIterationTime(run.ImportMs / 1000.0);
        state.counters["found"] = run.Found;
        state.counters["added"] = run.Added;
        if (run.Added != kBigShelf) {
            state.SkipWithError("the import did not add every book");
        }
    }
}

// ---------------------------------------------------------------------------
// Opening from the shelf and from the history

void OpenFromShelfAndHistory(benchmark::State& state)
{
    if (!QFileInfo::exists(BigBook)) {
        state.SkipWithError("book missing: python3 ../shared/corpus/build_corpus.py bench/books");
        return;
    }
    QTemporaryDir programDir;
    // The big book begins as the corpus does, so a plain copy of the corpus
    // would be an older copy of that book to the library, not a book of its own.
    const QString small = programDir.filePath(QStringLiteral("小书.txt"));
    {
        QFile source(Corpus);
        QFile book(small);
        if (!source.open(QIODevice::ReadOnly) || !book.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the small book could not be written");
            return;
        }
        const QByteArray text = source.readAll();
        const QByteArray half = text.mid(text.indexOf('\n', text.size() / 2) + 1);
        book.write(platform::encodeAnsi(QStringLiteral("《小书》\r\n\r\n")) + half);
    }
    platform::setExecutableDirectoryOverride(programDir.path());
    int boxes = 0;
    platform::setMessageBoxHandler([&boxes](const platform::BoxRequest&) {
        ++boxes;
        return platform::BoxResult::Ok;
    });
    const auto restore = qScopeGuard([] {
        platform::setMessageBoxHandler({});
        platform::setExecutableDirectoryOverride({});
    });
    {
        auto form = std::make_unique<TMainForm>();
        // No probing of the maker's site from a benchmark.
        form->Ui().AdTimer->stop();
        form->show();
        Settle();
        const TMainFormUi& ui = form->Ui();
        TPaintWatch watch(ui.bsSkinRichEdit1->widget());
        TShelfPage* shelf = form->Shelf();

        // Each open starts from the small book, so the big one is read anew.
        const auto fromHistory = [&]() -> double {
            form->OpenFile(small);
            Settle();
            ui.btnHistory->click();
            ui.pmHistory->hide();
            QAction* entry = nullptr;
            for (QAction* action : ui.pmHistory->actions()) {
                entry = action->text() == BigBook ? action : entry;
            }
            if (!entry) {
                return -1;
            }
            watch.Arm();
            QElapsedTimer clock;
            clock.start();
            entry->trigger();
            return watch.Wait() ? ElapsedMs(clock) : -1;
        };
        const auto fromShelf = [&]() -> double {
            form->OpenFile(small);
            Settle();
            form->Pages()->ShowShelf();
            Settle();
            int row = -1;
            for (int i = 0; i < shelf->Model()->rowCount(); ++i) {
                row = shelf->Model()->BookAt(i).Path == BigBook ? i : row;
            }
            if (row < 0) {
                return -1;
            }
            shelf->Covers()->setCurrentIndex(shelf->Model()->index(row, 0));
            watch.Arm();
            QElapsedTimer clock;
            clock.start();
            shelf->OpenBook(row);
            return watch.Wait() ? ElapsedMs(clock) : -1;
        };

        form->OpenFile(BigBook);
        Settle();
        // Once each untimed, so neither pays for caches the other fills.
        if (fromHistory() < 0 || fromShelf() < 0) {
            state.SkipWithError("the big book did not open from the history or the shelf");
            return;
        }
        int turn = 0;
        for (auto _ : state) {
            // Taken in turns, so a drift of the machine weighs on both alike.
            const bool historyFirst = turn++ % 2 == 0;
            const double first = historyFirst ? fromHistory() : fromShelf();
            const double second = historyFirst ? fromShelf() : fromHistory();
            const double history = historyFirst ? first : second;
            const double fromTheShelf = historyFirst ? second : first;
            if (history < 0 || fromTheShelf < 0 || form->ShownFileName() != BigBook) {
                state.SkipWithError("the big book did not open from the history or the shelf");
                break;
            }
            Figures["open/history"].Add(history);
            Figures["open/shelf"].Add(fromTheShelf);
            state.SetIterationTime(fromTheShelf / 1000.0);
        }
        state.counters["boxes"] = boxes;
    }
}

// ---------------------------------------------------------------------------
// The summary

const TSamples* Figure(const std::string& key)
{
    const auto found = Figures.find(key);
    return found == Figures.end() || found->second.Ms.empty() ? nullptr : &found->second;
}

const char* Verdict(const TSamples& samples, double goal)
{
    return samples.Worst() < goal ? "ok" : samples.Median() < goal ? "ok on median, worst MISSED" : "MISSED";
}

void PrintShelfRow(const char* what, const char* key, bool covers, double goal)
{
    const TSamples* small = Figure(ShelfKey(key, kSmallShelf, covers));
    const TSamples* big = Figure(ShelfKey(key, kBigShelf, covers));
    if (!big) {
        return;
    }
    std::printf("  %-24s %-7s %8.2f %8.2f   %8.2f %8.2f   < %3.0f ms  %s\n", what, covers ? "covers" : "list",
                small ? small->Median() : 0.0, small ? small->Worst() : 0.0, big->Median(), big->Worst(), goal,
                Verdict(*big, goal));
}

void PrintImport()
{
    if (!Imported) {
        return;
    }
    const TImportRun& run = *Imported;
    const auto line = [&](const char* what, double ms) {
        std::printf("  %-28s %9.1f ms %9.0f books/s %7.1f MB/s\n", what, ms, run.Files / (ms / 1000),
                    run.Mb / (ms / 1000));
    };
    std::printf("\nImport of a folder of %d books (%.1f MB in %d folders) into an empty library:\n", run.Files, run.Mb,
                kFolders);
    line("plain walk, before", run.WalkBeforeMs);
    line("shelf import", run.ImportMs);
    line("plain walk, after", run.WalkAfterMs);
    std::printf("  %d found, %d added; the import takes %.1f times as long as the slower walk\n", run.Found, run.Added,
                run.ImportMs / std::max(run.WalkBeforeMs, run.WalkAfterMs));
    const TSamples* busy = Figure("gap/import");
    const TSamples* idle = Figure("gap/idle");
    if (busy && idle) {
        std::printf("  event loop gaps (1 ms timer)   median   99th  worst\n");
        std::printf("    idle, same duration        %6.2f %6.2f %6.2f ms\n", idle->Median(), idle->At(99),
                    idle->Worst());
        std::printf("    during the import          %6.2f %6.2f %6.2f ms   worst <= %.0f ms  %s\n", busy->Median(),
                    busy->At(99), busy->Worst(), kFrameMs, busy->Worst() <= kFrameMs ? "ok" : "MISSED");
    }
}

void PrintOpen()
{
    const TSamples* history = Figure("open/history");
    const TSamples* shelf = Figure("open/shelf");
    if (!history || !shelf) {
        return;
    }
    const double ratio = shelf->Median() / history->Median();
    std::printf("\nOpening book40m.gbk.txt to its first paint, %zu times each, in turns:\n", shelf->Ms.size());
    std::printf("  from the history   median %8.1f ms, worst %8.1f ms\n", history->Median(), history->Worst());
    std::printf("  from the shelf     median %8.1f ms, worst %8.1f ms   shelf / history %.3f (goal <= %.2f)  %s\n",
                shelf->Median(), shelf->Worst(), ratio, 1 + kOpenNoise, ratio <= 1 + kOpenNoise ? "ok" : "MISSED");
}

void PrintShelfTable()
{
    std::printf("\nThe shelf in a %dx%d window, 10,000 books against 100 (ms):\n", kWindowSize.width(),
                kWindowSize.height());
    std::printf("  %-24s %-7s %17s   %17s\n", "", "", "100 books", "10,000 books");
    std::printf("  %-24s %-7s %8s %8s   %8s %8s   %s\n", "", "view", "median", "worst", "median", "worst", "goal");
    for (const bool covers : {true, false}) {
        PrintShelfRow("show the shelf", "show", covers, kShowGoalMs);
    }
    for (const bool covers : {true, false}) {
        PrintShelfRow("keystroke in the filter", "key", covers, kFrameMs);
    }
}

void ReportSummary()
{
    for (const char* key : {"show", "key"}) {
        if (Figure(ShelfKey(key, kBigShelf, true)) || Figure(ShelfKey(key, kBigShelf, false))) {
            PrintShelfTable();
            break;
        }
    }
    PrintImport();
    PrintOpen();
}

void RegisterAll()
{
    const auto add = [](const std::string& name, auto function, auto... arguments) {
        return benchmark::RegisterBenchmark(name.c_str(), function, arguments...)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    };
    for (const bool covers : {true, false}) {
        for (const int books : {kSmallShelf, kBigShelf}) {
            add("ShelfShown/" + ShelfKey("", books, covers).substr(1), ShelfShown, books, covers)->Iterations(15);
        }
    }
    for (const bool covers : {true, false}) {
        for (const int books : {kSmallShelf, kBigShelf}) {
            add("FilterKeystroke/" + ShelfKey("", books, covers).substr(1), FilterKeystroke, books, covers)
                ->Iterations(KeysPerRound * 5);
        }
    }
    add("ImportFolder/10000", ImportFolder)->Iterations(1);
    add("OpenFromShelfAndHistory/book40m.gbk.txt", OpenFromShelfAndHistory)->Iterations(9);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TSkinCtrlModule skin;
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportSummary();
    return 0;
}
