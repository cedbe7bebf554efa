// The reading view against the stock QPlainTextEdit, both holding the same
// decoded book: setting the text and painting it, jumping to the middle and
// to the end, one step of automatic scrolling, the peak memory of a process
// that has opened the book, and the whole road through the main window.
// Every figure of ours is printed beside the baseline's of the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "bench/ViewUnderTest.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "reader/MainFormFM.h"
#include "reader/SkinCtrlDM.h"
#include "view/PlainTextView.h"
#include "view/ReaderView.h"
#include "view/TextViewFactory.h"

namespace {

using namespace bench;

const char* const Books[] = {"book8m.gbk.txt", "book40m.gbk.txt"};
const char* const Kinds[] = {"plain", "reader"};

void SetTextAndPaint(benchmark::State& state, std::string kind, std::string book)
{
    if (!haveBook(state, book)) {
        return;
    }
    const QString text = decodedBook(book);
    runTimed(state, "settext/" + kind + "/" + book,
             [&](benchmark::State& s) { return setTextAndPaintMs(s, kind, text); });
}

// From the top of a freshly opened book to `where` (0..1 of the bar's range).
void JumpAndPaint(benchmark::State& state, std::string kind, std::string book, double where)
{
    if (!haveBook(state, book)) {
        return;
    }
    const QString text = decodedBook(book);
    const std::string name = where >= 1.0 ? "end" : "middle";
    runTimed(state, "jump" + name + "/" + kind + "/" + book,
             [&](benchmark::State& s) { return jumpAndPaintMs(s, kind, text, where); });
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

// The whole road as a person waits for it: OpenFile in a shown main window
// until the view has painted.
void OpenFileToPainted(benchmark::State& state, std::string kind, std::string book)
{
    if (!haveBook(state, book)) {
        return;
    }
    if (kind == "reader") {
        SetTextViewMaker([](QWidget* parent) -> TTextView* { return new TReaderView(parent); });
    } else {
        SetTextViewMaker([](QWidget* parent) -> TTextView* { return new TPlainTextView(parent); });
    }
    QTemporaryDir programDir;
    platform::setExecutableDirectoryOverride(programDir.path());
    runTimed(state, "openfile/" + kind + "/" + book, [&](benchmark::State& s) {
        s.PauseTiming();
        auto form = std::make_unique<TMainForm>();
        form->show();
        QCoreApplication::processEvents();
        s.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        form->OpenFile(bookPath(book));
        form->Ui().bsSkinRichEdit1->widget()->repaint();
        const double ms = elapsedMs(clock);
        s.PauseTiming();
        form.reset();
        s.ResumeTiming();
        return ms;
    });
    platform::setExecutableDirectoryOverride({});
    SetTextViewMaker({});
}

// Child mode. "view": decode the book, then show it in an empty shown view
// of the kind; "window": OpenFile in the main window with that view. Prints
// three sizes in kilobytes: the peak of the whole process, the peak while
// the text was put into the view and painted, and the size just before.
int runPeakChild(const std::string& mode, const std::string& kind, const std::string& book)
{
    long beforeKb = 0;
    long decodePeakKb = 0;
    if (mode == "window") {
        if (kind == "reader") {
            SetTextViewMaker([](QWidget* parent) -> TTextView* { return new TReaderView(parent); });
        } else {
            SetTextViewMaker([](QWidget* parent) -> TTextView* { return new TPlainTextView(parent); });
        }
        TSkinCtrlModule skin;
        QTemporaryDir programDir;
        platform::setExecutableDirectoryOverride(programDir.path());
        TMainForm form;
        form.show();
        QCoreApplication::processEvents();
        form.OpenFile(bookPath(book));
        form.Ui().bsSkinRichEdit1->widget()->repaint();
        QCoreApplication::processEvents();
        reportPeak(statusKb("VmHWM:"), 0, 0);
        return 0;
    }
    QString text;
    {
        QFile file(bookPath(book));
        if (!file.open(QIODevice::ReadOnly)) {
            return 1;
        }
        text = platform::decodeAnsi(file.readAll());
    }
    TViewUnderTest view(kind);
    decodePeakKb = statusKb("VmHWM:");
    const bool reset = resetPeak();
    beforeKb = statusKb("VmRSS:");
    view.setText(text);
    view.paint();
    QCoreApplication::processEvents();
    const long showPeakKb = statusKb("VmHWM:");
    reportPeak(std::max(decodePeakKb, showPeakKb), reset ? showPeakKb : 0, beforeKb);
    return 0;
}

TPeak peakOfChild(const std::string& mode, const std::string& kind, const std::string& book)
{
    return bench::peakOfChild({QStringLiteral("--peak"), QString::fromStdString(mode), QString::fromStdString(kind),
                               QString::fromStdString(book)});
}

void printPair(const char* what, const std::string& key, const std::string& book)
{
    const auto plainIt = Figures.find(key + "/plain/" + book);
    const auto oursIt = Figures.find(key + "/reader/" + book);
    if (plainIt == Figures.end() || oursIt == Figures.end()) {
        return; // filtered out of this run
    }
    const double plain = plainIt->second.mean();
    const double ours = oursIt->second.mean();
    std::printf("  %-22s %-16s QPlainTextEdit %9.2f ms   TReaderView %8.2f ms   ratio %.4f\n", what, book.c_str(), plain,
                ours, plain > 0 ? ours / plain : 0.0);
}

void reportRatios()
{
    std::printf("\nMeans of this run (ratio = ours / baseline):\n");
    for (const char* book : Books) {
        printPair("set text + first paint", "settext", book);
        printPair("jump to middle + paint", "jumpmiddle", book);
        printPair("jump to end + paint", "jumpend", book);
        printPair("scroll step + paint", "step", book);
        printPair("OpenFile to painted", "openfile", book);
    }
    std::printf("\nPeak resident memory of a process that decoded the book and showed it in the view:\n");
    for (const char* book : Books) {
        const TPeak plain = peakOfChild("view", "plain", book);
        const TPeak ours = peakOfChild("view", "reader", book);
        std::printf("  %-16s QPlainTextEdit %7.1f MB   TReaderView %7.1f MB   ratio %.3f\n", book, plain.totalMb,
                    ours.totalMb, plain.totalMb > 0 ? ours.totalMb / plain.totalMb : 0.0);
        std::printf("  %-16s   setText + paint, peak above the decoded text: QPlainTextEdit %7.1f MB   "
                    "TReaderView %7.1f MB\n",
                    "", plain.showingMb, ours.showingMb);
    }
    std::printf("\nPeak resident memory of the reader process after OpenFile in the main window:\n");
    for (const char* book : Books) {
        const TPeak plain = peakOfChild("window", "plain", book);
        const TPeak ours = peakOfChild("window", "reader", book);
        std::printf("  %-16s QPlainTextEdit %7.1f MB   TReaderView %7.1f MB   ratio %.3f\n", book, plain.totalMb,
                    ours.totalMb, plain.totalMb > 0 ? ours.totalMb / plain.totalMb : 0.0);
    }
    std::printf("\nGoals: set text + first paint of the 40 MB book at most 0.1 of the baseline; peak memory at "
                "most 0.5; jumps and scroll steps under 16 ms.\n");
}

void registerAll()
{
    for (const std::string book : Books) {
        for (const std::string kind : Kinds) {
            addTimed("SetTextAndPaint/" + kind + "/" + book, SetTextAndPaint, kind, book)->Iterations(3);
            addTimed("JumpToMiddle/" + kind + "/" + book, JumpAndPaint, kind, book, 0.5)->Iterations(3);
            addTimed("JumpToEnd/" + kind + "/" + book, JumpAndPaint, kind, book, 1.0)->Iterations(3);
            addTimed("ScrollStep/" + kind + "/" + book, ScrollStepAndPaint, kind, book)->Iterations(200);
            addTimed("OpenFileToPainted/" + kind + "/" + book, OpenFileToPainted, kind, book)->Iterations(3);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], "--peak") == 0) {
        return runPeakChild(argv[2], argv[3], argv[4]);
    }
    TSkinCtrlModule skin;
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportRatios();
    return 0;
}
