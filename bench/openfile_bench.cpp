// The reader's whole road for one book, as a person waits for it: from
// OpenFile to the text painted in the main window, and the peak memory of a
// process that has opened the book. The window's default view is measured
// against the stock plain-text view in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/AppPaths.h"
#include "platform/widgets/PlainTextView.h"
#include "platform/widgets/TextView.h"
#include "platform/widgets/TextViewFactory.h"
#include "reader/MainFormFM.h"
#include "reader/SkinCtrlDM.h"

namespace {

const char* const kBooks[] = {"book8m.gbk.txt", "book40m.gbk.txt"};
const char* const kViews[] = {"plain", "default"};

QString BookPath(const char* book)
{
    return QStringLiteral(READER_BENCH_BOOKS_DIR "/") + QString::fromLatin1(book);
}

void ChooseView(const std::string& view)
{
    if (view == "plain") {
        SetTextViewMaker([](QWidget* parent) -> TTextView* { return new TPlainTextView(parent); });
    } else {
        SetTextViewMaker({});
    }
}

// Opens the book in a shown window and waits until the view has painted.
void OpenAndPaint(TMainForm& form, const QString& path)
{
    form.OpenFile(path);
    QWidget* view = form.Ui().bsSkinRichEdit1->widget();
    view->repaint();
    QCoreApplication::processEvents();
}

std::map<std::string, double> gOpenMs;

void OpenFileToPainted(benchmark::State& state, std::string view, const char* book)
{
    const QString path = BookPath(book);
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("book missing: run bench/run.sh");
        return;
    }
    ChooseView(view);
    QTemporaryDir programDir;
    platform::setExecutableDirectoryOverride(programDir.path());
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TMainForm>();
        form->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        OpenAndPaint(*form, path);
        const double ms = clock.nsecsElapsed() / 1e6;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    gOpenMs[view + "/" + book] = total / static_cast<double>(state.iterations());
    platform::setExecutableDirectoryOverride({});
}

// The high-water mark of this process image. getrusage's ru_maxrss would
// carry over the parent's peak across exec, so it cannot be used here.
long PeakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// The offscreen platform warns about every shown window; the figures matter.
void QuietOffscreenWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (!message.contains(QLatin1String("propagateSizeHints"))) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    Q_UNUSED(type);
}

// Child mode: open one book with one view and report the process's peak
// resident size in kilobytes.
int RunPeakChild(const std::string& view, const char* book)
{
    ChooseView(view);
    QTemporaryDir programDir;
    platform::setExecutableDirectoryOverride(programDir.path());
    {
        TMainForm form;
        form.show();
        QCoreApplication::processEvents();
        if (book) {
            OpenAndPaint(form, BookPath(book));
        }
    }
    std::printf("%ld\n", PeakResidentKb());
    return 0;
}

long PeakOfChild(const QString& self, const QString& view, const QString& book)
{
    QProcess child;
    child.start(self, {QStringLiteral("--peak"), view, book});
    child.waitForFinished(-1);
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong();
}

void ReportRatios(const QString& self)
{
    std::printf("\nOpenFile to painted (mean ms):\n");
    for (const char* book : kBooks) {
        const double plain = gOpenMs[std::string("plain/") + book];
        const double ours = gOpenMs[std::string("default/") + book];
        std::printf("  %-16s plain view %8.1f ms   default view %8.1f ms   ratio %.3f\n", book, plain, ours,
                    plain > 0 ? ours / plain : 0.0);
    }
    std::printf("\nPeak resident memory of a process that opened the book (MB):\n");
    const long idle = PeakOfChild(self, QStringLiteral("default"), QStringLiteral("none"));
    std::printf("  empty window     %8.1f MB\n", idle / 1024.0);
    for (const char* book : kBooks) {
        const long plain = PeakOfChild(self, QStringLiteral("plain"), QString::fromLatin1(book));
        const long ours = PeakOfChild(self, QStringLiteral("default"), QString::fromLatin1(book));
        std::printf("  %-16s plain view %8.1f MB   default view %8.1f MB   ratio %.3f\n", book, plain / 1024.0,
                    ours / 1024.0, plain > 0 ? double(ours) / double(plain) : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietOffscreenWarnings);
    QApplication app(argc, argv);
    TSkinCtrlModule skin;
    if (argc >= 4 && std::strcmp(argv[1], "--peak") == 0) {
        return RunPeakChild(argv[2], std::strcmp(argv[3], "none") == 0 ? nullptr : argv[3]);
    }
    for (const char* book : kBooks) {
        for (const char* view : kViews) {
            benchmark::RegisterBenchmark((std::string("OpenFileToPainted/") + view + "/" + book).c_str(),
                                         OpenFileToPainted, std::string(view), book)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportRatios(QCoreApplication::applicationFilePath());
    return 0;
}
