// Large print: page turns, scroll steps, jumps and resizes of the reading
// view, each with its paint, for fonts of 36 to 200 pixels at device pixel
// ratios 1, 1.5 and 2. Each ratio runs in processes of its own (Qt reads the
// scale factor once), one with the glyph cache as Qt leaves it, which draws
// every glyph above 64 device pixels as a path ("today"), and one as the
// reader sets it up ("reader"). The figures are milliseconds; a frame is 16.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/widgets/GlyphCache.h"
#include "view/ReaderView.h"

namespace {

const char* const ChildOption = "--child";
const int FontPixels[] = {36, 72, 120, 200};
const char* const Ratios[] = {"1", "1.5", "2"};
// A reader's full-screen window on a laptop, in logical pixels.
const QSize WindowSize(1280, 720);
constexpr int Turns = 30;
constexpr int Steps = 60;
constexpr int Jumps = 20;
constexpr int Resizes = 10;

QString sampleText()
{
    QFile file(QStringLiteral(READER_BENCH_CORPUS_DIR "/sample.utf8.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The viewport drawn as the window system would show it, at the screen's
// density, into a frame made once. (A repaint of an offscreen window may be
// skipped, so the view is rendered instead.)
class TFrame {
public:
    explicit TFrame(TReaderView& view)
        : FView(view)
        , FImage(view.viewport()->size() * view.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied)
    {
        FImage.setDevicePixelRatio(view.devicePixelRatioF());
    }
    void Paint() { FView.viewport()->render(&FImage); }

private:
    TReaderView& FView;
    QImage FImage;
};

// The worst of `times` acts, each with its paint.
template <typename Act>
double worstOf(int times, TFrame& frame, Act act)
{
    double worst = 0;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        clock.start();
        act(i);
        frame.Paint();
        worst = std::max(worst, double(clock.nsecsElapsed()) / 1e6);
    }
    return worst;
}

// Page turns, scroll steps, jumps and resizes on a shown view of the book;
// the worst of each. `warm`: after the glyph warmer has drawn the book's
// characters while the window was idle, as it does for a reader; without,
// every glyph is met first on the page that shows it.
std::vector<double> measure(const QString& text, int pixels, bool warm)
{
    QScrollBar bar(Qt::Vertical);
    TReaderView view;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixels);
    view.setViewFont(font);
    view.attachScrollBar(&bar);
    view.resize(WindowSize);
    view.show();
    view.setText(text);
    TFrame frame(view);
    frame.Paint();
    QElapsedTimer idle;
    idle.start();
    while (warm && !view.glyphsWarm() && idle.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::mt19937 random(7);
    return {
        worstOf(Turns, frame,
                [&](int) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                    QApplication::sendEvent(view.keyTarget(), &press);
                }),
        worstOf(Steps, frame, [&](int) { bar.setValue(bar.value() + 1); }),
        worstOf(Jumps, frame,
                [&](int) { bar.setValue(std::uniform_int_distribution<int>(0, bar.maximum())(random)); }),
        worstOf(Resizes, frame, [&](int i) { view.resize(WindowSize - QSize(i % 2 ? 0 : 160, 0)); }),
    };
}

void measureFont(const QString& text, int pixels, const char* mode, const char* ratio)
{
    std::printf("%-6s %-4s %4d px", mode, ratio, pixels);
    for (const bool warm : {false, true}) {
        std::printf("  ");
        for (const double ms : measure(text, pixels, warm)) {
            std::printf(" %6.1f", ms);
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

int runChild(const char* mode, const char* ratio)
{
    const QString text = sampleText();
    if (text.isEmpty()) {
        std::fputs("corpus sample missing\n", stderr);
        return 1;
    }
    for (int pixels : FontPixels) {
        measureFont(text, pixels, mode, ratio);
    }
    return 0;
}

// Each mode at each ratio in a process of its own.
int runAll(const QString& program)
{
    std::printf("Large print: the worst milliseconds, with the paint, of %d page turns, %d scroll steps, %d jumps and "
                "%d resizes\n",
                Turns, Steps, Jumps, Resizes);
    std::printf("                     first sight of each glyph          after the glyph warmer\n");
    std::printf("mode   dpr  font       turn   step   jump resize      turn   step   jump resize\n");
    std::fflush(stdout);
    int status = 0;
    for (const char* ratio : Ratios) {
        for (const char* mode : {"today", "reader"}) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(ratio));
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            environment.remove(QStringLiteral("QT_MAX_CACHED_GLYPH_SIZE"));
            if (std::strcmp(mode, "today") == 0) {
                // Qt's own limit, which the reader's setting leaves alone
                // when the environment names one.
                environment.insert(QStringLiteral("QT_MAX_CACHED_GLYPH_SIZE"), QStringLiteral("64"));
            }
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(program,
                        {QString::fromLatin1(ChildOption), QString::fromLatin1(mode), QString::fromLatin1(ratio)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                status = 1;
            }
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], ChildOption) == 0) {
        platform::cacheLargeGlyphs();
        QApplication app(argc, argv);
        return runChild(argv[2], argv[3]);
    }
    QCoreApplication app(argc, argv);
    return runAll(QCoreApplication::applicationFilePath());
}
