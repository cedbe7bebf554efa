// Reading aloud as the listener meets it, over a speech service of the
// bench's own (PulseAudio into a null sink, speech-dispatcher with
// espeak-ng): how soon the voice begins after 朗读, how long the pause
// between two sentences is, and what marking the next sentence and turning
// the page costs on the 40 MB book. Every figure is printed beside a
// baseline of the same run: the engine spoken to directly, the engine's own
// pause inside one text, the view's own page turn.
//
// What reaches the sink is read as it is played, so a sound can be put on
// the same clock as the calls that caused it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/ViewUnderTest.h"
#include "platform/CodePage.h"
#include "platform/widgets/MessageBox.h"
#include "speech/Sentences.h"
#include "speech/SpeechEngine.h"
#include "speech/widgets/ReadAloudController.h"
#include "speech/widgets/ReadingBar.h"
#include "tests/support/SpeechService.h"
#include "tests/support/WaitFor.h"
#include "view/ReaderView.h"

namespace {

using namespace bench;

const char* const BigBook = "book40m.utf8.txt";
// A window of a usual size, less its toolbar and status line.
const QSize PageViewSize(900, 700);
const QString TwoSentences = QStringLiteral("第一句话。第二句话。");

constexpr double StartGoalMs = 300;
constexpr double PauseGoalMs = 150;
// One frame at 60 Hz.
constexpr double FrameMs = 16;

constexpr int WarmRounds = 5;
// One is enough for a figure given for information, and each takes seconds.
constexpr int ColdRounds = 1;
constexpr int PauseRounds = 5;
constexpr int PageTurns = 200;

constexpr int SampleRate = SpeechService::RecordingRate;
// About -40 dBFS. The null sink plays zeros between utterances and espeak-ng
// fades to well under this between words, so only a voice passes it.
constexpr int SoundLevel = 300;
// Silence this long means the last utterance, cut off or not, has died away.
constexpr int QuietMs = 300;
// espeak-ng's silences inside a sentence last some tens of milliseconds,
// its pause after one some hundreds.
constexpr double SentencePauseMs = 100;
constexpr double VoiceAfterPauseMs = 100;
constexpr int ConnectLimitMs = 20000;
constexpr int SpeechLimitMs = 10000;

QElapsedTimer Clock;

double NowMs()
{
    return double(Clock.nsecsElapsed()) / 1e6;
}

// The main thread's own time, which a busy machine's other work does not
// add to as it does to the time on the clock.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Values of one figure, in the order measured.
struct TSeries {
    std::vector<double> values;

    void add(double value) { values.push_back(value); }
    bool empty() const { return values.empty(); }
    double median() const
    {
        if (values.empty()) {
            return -1;
        }
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    double worst() const { return values.empty() ? -1 : *std::max_element(values.begin(), values.end()); }
    double mean() const
    {
        double total = 0;
        for (double value : values) {
            total += value;
        }
        return values.empty() ? -1 : total / double(values.size());
    }
};
std::map<std::string, TSeries> Figures;

// What the null sink plays, read while it plays. The monitor streams its
// silence too, so the samples run on without a break at the sink's pace:
// sample i sounded i / rate after sample 0. A chunk reaches us some time
// after its last sample sounded, never before, so each chunk bounds when
// sample 0 sounded from above, and the earliest bound is the closest.
class TSinkRecording {
public:
    TSinkRecording()
    {
        QObject::connect(&FParec, &QProcess::readyReadStandardOutput, &FParec, [this] { Read(); });
        FParec.start(QStringLiteral("parec"), SpeechService::RecorderArguments());
        FParec.waitForStarted(5000);
    }
    ~TSinkRecording()
    {
        FParec.terminate();
        if (!FParec.waitForFinished(3000)) {
            FParec.kill();
            FParec.waitForFinished(3000);
        }
    }
    TSinkRecording(const TSinkRecording&) = delete;
    TSinkRecording& operator=(const TSinkRecording&) = delete;

    // Whether the sink has been heard for a while.
    bool Running() const { return !FChunks.empty() && FChunks.back().first - FChunks.front().first > 200; }

    // When sample 0 sounded, from the chunks that arrived between `fromMs`
    // and `toMs`. A window rather than the whole run: should the recorder
    // ever fall behind and lose samples, only the figures around the loss
    // are off.
    double Origin(double fromMs, double toMs) const
    {
        std::optional<double> inWindow;
        std::optional<double> overall;
        for (const auto& [arrivalMs, end] : FChunks) {
            const double origin = arrivalMs - double(end) * 1000.0 / SampleRate;
            overall = std::min(overall.value_or(origin), origin);
            if (arrivalMs >= fromMs && arrivalMs <= toMs) {
                inWindow = std::min(inWindow.value_or(origin), origin);
            }
        }
        // Nothing heard yet counts as heard from now on.
        return inWindow.value_or(overall.value_or(NowMs()));
    }
    static double TimeOf(qsizetype index, double origin) { return origin + double(index) * 1000.0 / SampleRate; }
    qsizetype IndexAt(double ms, double origin) const
    {
        const auto index = qsizetype(std::floor((ms - origin) * SampleRate / 1000.0));
        return std::clamp<qsizetype>(index, 0, Count());
    }
    qsizetype Count() const { return FSamples.size() / 2; }
    bool Loud(qsizetype index) const
    {
        return std::abs(SampleAt(FSamples, index)) > SoundLevel;
    }

    // When the first sound at or after `ms` sounded; negative while none
    // has arrived.
    double SoundAfter(double ms) const
    {
        const double origin = Origin(ms - 1000, NowMs());
        for (qsizetype i = IndexAt(ms, origin); i < Count(); ++i) {
            if (Loud(i)) {
                return TimeOf(i, origin);
            }
        }
        return -1;
    }

    // Until what was heard up to now held no sound for `ms`.
    bool WaitQuiet(int ms)
    {
        return WaitFor(
            [&] {
                const double now = NowMs();
                const double origin = Origin(now - 2000, now);
                const qsizetype from = IndexAt(now - ms, origin);
                if (Count() == 0 || TimeOf(Count(), origin) < now - 60) {
                    return false;
                }
                for (qsizetype i = from; i < Count(); ++i) {
                    if (Loud(i)) {
                        return false;
                    }
                }
                return true;
            },
            SpeechLimitMs);
    }

    // Until the sink's sounds up to `ms` have arrived.
    bool WaitHeard(double ms)
    {
        return WaitFor([&] { return !FChunks.empty() && FChunks.back().first >= ms + 60; }, SpeechLimitMs);
    }

    struct TSilence {
        double ms = -1;
        double fromMs = 0; // the last sound before it
        double toMs = 0;   // the first sound after it
        double firstSoundMs = -1;
        double lastSoundMs = -1;
    };
    // The longest silence between the first and the last sound that sounded
    // from `fromMs` to `toMs`: between two sentences, their pause.
    TSilence LongestSilence(double fromMs, double toMs) const
    {
        const double origin = Origin(fromMs - 1000, toMs + 1000);
        TSilence silence;
        qsizetype lastLoud = -1;
        const qsizetype end = IndexAt(toMs, origin);
        for (qsizetype i = IndexAt(fromMs, origin); i < end; ++i) {
            if (!Loud(i)) {
                continue;
            }
            if (lastLoud < 0) {
                silence.firstSoundMs = TimeOf(i, origin);
            } else if (double(i - lastLoud) * 1000.0 / SampleRate > silence.ms) {
                silence.ms = double(i - lastLoud) * 1000.0 / SampleRate;
                silence.fromMs = TimeOf(lastLoud, origin);
                silence.toMs = TimeOf(i, origin);
            }
            lastLoud = i;
        }
        if (lastLoud >= 0) {
            silence.lastSoundMs = TimeOf(lastLoud, origin);
        }
        return silence;
    }

    // How long after its last sample a chunk typically arrived: the
    // recorder's own latency, which the placement above takes out.
    double MedianLagMs() const
    {
        if (FChunks.empty()) {
            return -1;
        }
        const double origin = Origin(FChunks.front().first, FChunks.back().first);
        TSeries lags;
        for (const auto& [arrivalMs, end] : FChunks) {
            lags.add(arrivalMs - TimeOf(end, origin));
        }
        return lags.median();
    }

private:
    void Read()
    {
        const double now = NowMs();
        FSamples.append(FParec.readAllStandardOutput());
        FChunks.emplace_back(now, Count());
    }

    QProcess FParec;
    QByteArray FSamples;
    // When each chunk arrived, and the count of samples with it.
    std::vector<std::pair<double, qsizetype>> FChunks;
};

std::unique_ptr<TSinkRecording> Recording;
std::unique_ptr<TSpeechEngine> WarmEngine;
QString Book;

// The reading page as the window lays it out: the view over the reading
// bar, the book on show, and a folder for the listener's settings.
struct TReadingPage {
    QWidget page;
    TReaderView* view;
    TReadingBar* bar;
    QTemporaryDir dir;

    explicit TReadingPage(const QString& text)
    {
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        view = new TReaderView(&page);
        view->setViewFont(readingFont());
        view->setFixedSize(PageViewSize);
        bar = new TReadingBar(&page);
        layout->addWidget(view);
        layout->addWidget(bar);
        page.show();
        view->setText(text);
        view->widget()->repaint();
        QCoreApplication::processEvents();
    }

    TReadAloudController::TParts Parts(TSpeechEngine* engine, const QString& settings = QStringLiteral("Speech.ini")) const
    {
        return {view, nullptr, bar, nullptr, nullptr, dir.filePath(settings), engine};
    }

    // Lets the view draw the book's characters off screen, as it does while
    // the reader reads the first page; how long that took.
    double Settle(int limitMs)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            QCoreApplication::processEvents();
        } while (!view->glyphsWarm() && clock.elapsed() < limitMs);
        return elapsedMs(clock);
    }
};

QString LoadBook(const std::string& name)
{
    QFile file(bookPath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return platform::decodeUtf8(bytes.constData(), bytes.size());
}

// ---------------------------------------------------------------------------
// From 朗读 to the voice

struct TStart {
    double startedMs = -1; // to the engine's Started
    double soundMs = -1;   // to the first sound on the sink
};

// From `begin` to the engine's Started, and to the first sound.
TStart TimeStart(TSpeechEngine& engine, const std::function<void()>& begin)
{
    Recording->WaitQuiet(QuietMs);
    double startedAt = -1;
    const auto connection = QObject::connect(&engine, &TSpeechEngine::Started, &engine, [&](int) {
        if (startedAt < 0) {
            startedAt = NowMs();
        }
    });
    const double beganAt = NowMs();
    begin();
    WaitFor([&] { return startedAt >= 0 && Recording->SoundAfter(beganAt) >= 0; }, ConnectLimitMs);
    QObject::disconnect(connection);
    TStart start;
    if (startedAt >= 0) {
        start.startedMs = startedAt - beganAt;
    }
    const double soundAt = Recording->SoundAfter(beganAt);
    if (soundAt >= 0) {
        start.soundMs = soundAt - beganAt;
    }
    return start;
}

void PrintStart(const char* what, int round, const TStart& start)
{
    std::printf("  %-34s round %d: Started %7.1f ms, first sound %7.1f ms\n", what, round, start.startedMs, start.soundMs);
}

void AddStart(const std::string& key, const TStart& start)
{
    if (start.startedMs >= 0) {
        Figures[key + "/started"].add(start.startedMs);
    }
    if (start.soundMs >= 0) {
        Figures[key + "/sound"].add(start.soundMs);
    }
}

// The engine connected before the clock starts, as for a reader who
// listened before. Ours is 朗读 on the page; the baseline says the very
// sentence 朗读 begins with straight to the engine. Ours goes first in each
// round, so its first round is the engine's first sentence since it
// connected, as it is for the reader; the engine takes longer over that one
// whoever asks, so rounds are compared from the second on.
void MeasureWarmStart(const QString& book)
{
    std::printf("\n朗读 with the engine ready (the 40 MB book, from the middle):\n");
    TReadingPage page(book);
    page.view->setTopPosition(page.view->textLength() / 2);
    page.view->widget()->repaint();
    page.Settle(8000);
    TReadAloudController controller(page.Parts(WarmEngine.get()), nullptr);
    for (int round = 1; round <= WarmRounds; ++round) {
        TSentence began;
        const TStart ours = TimeStart(*WarmEngine, [&] {
            controller.Toggle();
            began = controller.Current();
        });
        if (controller.Reading()) {
            controller.Toggle();
        }
        const QString said = page.view->text().mid(began.Start, began.Length);
        PrintStart("ours: controller.Toggle()", round, ours);
        AddStart("warm/ours", ours);

        const TStart direct = TimeStart(*WarmEngine, [&] { WarmEngine->Say(said); });
        WarmEngine->Stop();
        PrintStart("baseline: engine.Say()", round, direct);
        AddStart("warm/direct", direct);

        if (round == 1) {
            AddStart("warm/first", ours);
            continue;
        }
        if (ours.startedMs >= 0 && direct.startedMs >= 0) {
            Figures["warm/difference/started"].add(ours.startedMs - direct.startedMs);
        }
        if (ours.soundMs >= 0 && direct.soundMs >= 0) {
            Figures["warm/difference/sound"].add(ours.soundMs - direct.soundMs);
        }
    }
}

// A reader who never listened: 朗读 wakes the service, which lists all its
// voices before the first word.
void MeasureColdStart(const QString& book)
{
    std::printf("\n朗读 with the engine not started (information):\n");
    TReadingPage page(book);
    page.view->setTopPosition(page.view->textLength() / 2);
    page.view->widget()->repaint();
    page.Settle(8000);
    for (int round = 1; round <= ColdRounds; ++round) {
        // A settings file of its own that does not exist yet: the
        // controller wakes nothing in advance.
        TReadAloudController controller(page.Parts(nullptr, QStringLiteral("Cold%1.ini").arg(round)), nullptr);
        const TStart cold = TimeStart(*controller.Engine(), [&] { controller.Toggle(); });
        if (controller.Reading()) {
            controller.Toggle();
        }
        PrintStart("ours: controller.Toggle(), cold", round, cold);
        AddStart("cold/ours", cold);
    }
}

// ---------------------------------------------------------------------------
// The pause between two sentences

// Whether, since `fromMs`, a silence longer than any inside a sentence was
// heard and the voice went on after it for a moment: the next sentence has
// begun, and the rest of it tells nothing about the pause.
bool PauseHeard(double fromMs)
{
    const TSinkRecording::TSilence silence = Recording->LongestSilence(fromMs, NowMs());
    return silence.ms >= SentencePauseMs && silence.lastSoundMs - silence.toMs >= VoiceAfterPauseMs;
}

// The engine's own: both sentences in one text.
std::optional<double> MeasureOwnPause(int round)
{
    Recording->WaitQuiet(QuietMs);
    int utterance = -1;
    bool finished = false;
    const auto connection = QObject::connect(WarmEngine.get(), &TSpeechEngine::Finished, WarmEngine.get(),
                                             [&](int done) { finished = finished || done == utterance; });
    const double beganAt = NowMs();
    utterance = WarmEngine->Say(TwoSentences);
    WaitFor([&] { return finished || PauseHeard(beganAt); }, SpeechLimitMs);
    QObject::disconnect(connection);
    const double endedAt = NowMs();
    WarmEngine->Stop();
    Recording->WaitHeard(endedAt);
    const TSinkRecording::TSilence silence = Recording->LongestSilence(beganAt, endedAt);
    if (silence.ms < 0) {
        std::printf("  baseline round %d: no pause heard\n", round);
        return std::nullopt;
    }
    std::printf("  baseline: one text        round %d: pause %6.1f ms  (from %5.0f to %5.0f ms after Say)\n", round,
                silence.ms, silence.fromMs - beganAt, silence.toMs - beganAt);
    Figures["pause/own"].add(silence.ms);
    return silence.ms;
}

// Ours: the controller reads the two as two utterances, asking for the
// second when the first finished.
std::optional<double> MeasureOurPause(TReadingPage& page, int round)
{
    Recording->WaitQuiet(QuietMs);
    TReadAloudController controller(page.Parts(WarmEngine.get()), nullptr);
    std::vector<double> started;
    std::vector<double> finished;
    QObject::connect(WarmEngine.get(), &TSpeechEngine::Started, &controller, [&](int) { started.push_back(NowMs()); });
    QObject::connect(WarmEngine.get(), &TSpeechEngine::Finished, &controller, [&](int) { finished.push_back(NowMs()); });
    const double beganAt = NowMs();
    controller.Toggle();
    WaitFor([&] { return !controller.Reading() || (started.size() == 2 && PauseHeard(beganAt)); }, 2 * SpeechLimitMs);
    const double endedAt = NowMs();
    controller.Stop();
    if (started.size() != 2 || finished.empty()) {
        std::printf("  ours round %d: the controller did not go on to the second sentence\n", round);
        return std::nullopt;
    }
    Recording->WaitHeard(endedAt);
    const TSinkRecording::TSilence silence = Recording->LongestSilence(beganAt, endedAt);
    if (silence.ms < 0) {
        std::printf("  ours round %d: no pause heard\n", round);
        return std::nullopt;
    }
    std::printf("  ours: two utterances      round %d: pause %6.1f ms  (from %5.0f to %5.0f ms after Toggle; "
                "Finished at %5.0f, Started at %5.0f)\n",
                round, silence.ms, silence.fromMs - beganAt, silence.toMs - beganAt, finished[0] - beganAt,
                started[1] - beganAt);
    Figures["pause/ours"].add(silence.ms);
    // Where the pause goes: the engine telling the end of the first, and
    // the second's way from the request to the sink.
    Figures["pause/ours/end-to-finished"].add(finished[0] - silence.fromMs);
    Figures["pause/ours/finished-to-sound"].add(silence.toMs - finished[0]);
    return silence.ms;
}

void MeasurePauses()
{
    std::printf("\nThe pause between \"第一句话。\" and \"第二句话。\" at the default rate:\n");
    WarmEngine->SetRate(0);
    TReadingPage page(TwoSentences);
    for (int round = 1; round <= PauseRounds; ++round) {
        const std::optional<double> own = MeasureOwnPause(round);
        const std::optional<double> ours = MeasureOurPause(page, round);
        if (own && ours) {
            Figures["pause/difference"].add(*ours - *own);
        }
    }
}

// ---------------------------------------------------------------------------
// Marking the next sentence and turning the page

// Counts what the view's viewport paints, so a timed step that painted
// nothing is told apart from a fast one.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

bool Shown(const TTextView& view, const TSentence& sentence)
{
    return sentence.Start >= view.topPosition() && sentence.End() <= view.bottomPosition();
}

// Where both page turns begin: far into the book, where the view knows the
// heights of the blocks before only by estimate.
constexpr double TurnsFrom = 0.3;

// Ours: 下一句 while paused moves the mark, and the page when the sentence
// is below it, without speaking. The sentences up to the last one on the
// page are stepped over unmeasured, and the page painted, before the step
// that turns it is timed.
void PageTurnByController(benchmark::State& state)
{
    TReadingPage page(Book);
    TReaderView* view = page.view;
    view->setTopPosition(int(view->textLength() * TurnsFrom));
    view->widget()->repaint();
    page.Settle(8000);
    TReadAloudController controller(page.Parts(WarmEngine.get()), nullptr);
    controller.Toggle();
    controller.PauseOrResume();
    if (!controller.Paused()) {
        state.SkipWithError("the controller did not start reading");
        return;
    }
    const TSentences sentences(view->text());
    int turns = 0;
    QObject::connect(&controller, &TReadAloudController::Moved, &controller, [&] { ++turns; });
    TPaintCounter paints(view->viewport());
    int unturned = 0;
    int unpainted = 0;
    for (auto _ : state) {
        for (TSentence next = sentences.After(controller.Current()); next.Valid() && Shown(*view, next);
             next = sentences.After(controller.Current())) {
            controller.Next();
        }
        view->widget()->repaint();
        QCoreApplication::processEvents();
        const int turnsBefore = turns;
        const int paintsBefore = paints.count;
        const double cpuFrom = ThreadCpuMs();
        QElapsedTimer clock;
        clock.start();
        controller.Next();
        view->widget()->repaint();
        const double ms = elapsedMs(clock);
        Figures["turn/ours/cpu"].add(ThreadCpuMs() - cpuFrom);
        unturned += turns == turnsBefore;
        unpainted += paints.count == paintsBefore;
        Figures["turn/ours"].add(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    controller.Stop();
    if (unturned > 0 || unpainted > 0) {
        state.SkipWithError("a step did not turn the page or did not paint");
    }
}

// The baseline: the same view turned to the same kind of sentence, by
// setTopPosition alone, no mark and no controller.
void PageTurnBySetTop(benchmark::State& state)
{
    TReadingPage page(Book);
    TReaderView* view = page.view;
    view->setTopPosition(int(view->textLength() * TurnsFrom));
    view->widget()->repaint();
    page.Settle(8000);
    const TSentences sentences(view->text());
    TPaintCounter paints(view->viewport());
    int unpainted = 0;
    for (auto _ : state) {
        TSentence below = sentences.From(view->topPosition());
        while (below.Valid() && Shown(*view, below)) {
            below = sentences.After(below);
        }
        view->widget()->repaint();
        QCoreApplication::processEvents();
        const int paintsBefore = paints.count;
        const double cpuFrom = ThreadCpuMs();
        QElapsedTimer clock;
        clock.start();
        view->setTopPosition(below.Start);
        view->widget()->repaint();
        const double ms = elapsedMs(clock);
        Figures["turn/baseline/cpu"].add(ThreadCpuMs() - cpuFrom);
        unpainted += paints.count == paintsBefore;
        Figures["turn/baseline"].add(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    if (unpainted > 0) {
        state.SkipWithError("a step did not paint");
    }
}

// ---------------------------------------------------------------------------
// The summary

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// `text` padded to `columns`: printf pads by bytes, and a Chinese character
// takes three bytes but two columns.
std::string Padded(const char* text, int columns)
{
    int width = 0;
    for (const QChar c : QString::fromUtf8(text)) {
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    }
    return text + std::string(size_t(std::max(0, columns - width)), ' ');
}

// One line of the summary; an empty figure leaves its column blank.
void SummaryRow(const char* what, double ours, std::optional<double> baseline, std::optional<double> difference,
                std::optional<double> limit, const char* verdict, int decimals = 1)
{
    const auto column = [decimals](std::optional<double> ms, bool sign) {
        char text[32] = "";
        if (ms) {
            std::snprintf(text, sizeof text, sign ? "%+8.*f ms" : "%8.*f ms", decimals, *ms);
        }
        return std::string(text);
    };
    char line[256];
    std::snprintf(line, sizeof line, "  %s %11s %11s %11s %9s  %s", Padded(what, 38).c_str(), column(ours, false).c_str(),
                  column(baseline, false).c_str(), column(difference, true).c_str(),
                  limit ? (std::to_string(int(*limit)) + " ms").c_str() : "", verdict);
    std::string text(line);
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
}

void PrintSeries(const char* what, const std::string& key)
{
    const TSeries& series = Figures[key];
    std::printf("  %s median %7.1f ms   worst %7.1f ms   (n=%zu)\n", Padded(what, 52).c_str(), series.median(),
                series.worst(), series.values.size());
}

void Report()
{
    std::printf("\n1. From 朗读 to the voice, engine ready (goal: within %.0f ms):\n", StartGoalMs);
    PrintSeries("ours: Toggle() to Started", "warm/ours/started");
    PrintSeries("baseline: engine.Say() to Started", "warm/direct/started");
    PrintSeries("ours - baseline, rounds after the first", "warm/difference/started");
    PrintSeries("ours: Toggle() to first sound", "warm/ours/sound");
    PrintSeries("baseline: engine.Say() to first sound", "warm/direct/sound");
    PrintSeries("ours - baseline, rounds after the first", "warm/difference/sound");
    PrintSeries("ours, round 1 (the engine's first sentence): Started", "warm/first/started");
    PrintSeries("ours, round 1 (the engine's first sentence): sound", "warm/first/sound");
    PrintSeries("information: cold Toggle() to Started", "cold/ours/started");
    PrintSeries("information: cold Toggle() to first sound", "cold/ours/sound");

    std::printf("\n2. The pause between two sentences (goal: at most the engine's own + %.0f ms):\n", PauseGoalMs);
    PrintSeries("ours: two utterances", "pause/ours");
    PrintSeries("baseline: the engine's own, one text", "pause/own");
    PrintSeries("ours - baseline, each round", "pause/difference");
    PrintSeries("  of ours: end of sound to Finished", "pause/ours/end-to-finished");
    PrintSeries("  of ours: Finished to the second's sound", "pause/ours/finished-to-sound");

    std::printf("\n3. Marking the next sentence and turning the page, painted (goal: within %.0f ms):\n", FrameMs);
    const TSeries& turnOurs = Figures["turn/ours"];
    const TSeries& turnBase = Figures["turn/baseline"];
    const auto printTurns = [](const char* what, const TSeries& series) {
        std::printf("  %s mean %6.2f ms   median %6.2f ms   worst %6.2f ms   (n=%zu)\n", Padded(what, 52).c_str(),
                    series.mean(), series.median(), series.worst(), series.values.size());
    };
    printTurns("ours: controller.Next()", turnOurs);
    printTurns("baseline: setTopPosition()", turnBase);
    // A step far slower on the clock than on the thread was waiting for a
    // processor, not working.
    printTurns("ours: the main thread's processor time", Figures["turn/ours/cpu"]);
    printTurns("baseline: the main thread's processor time", Figures["turn/baseline/cpu"]);

    const TSeries& started = Figures["warm/ours/started"];
    const TSeries& sound = Figures["warm/ours/sound"];
    const TSeries& pause = Figures["pause/difference"];
    const TSeries& cpuOurs = Figures["turn/ours/cpu"];
    const TSeries& cpuBase = Figures["turn/baseline/cpu"];
    std::printf("\nSummary: ours beside the baseline of this run; the worst round decides, and the difference is the "
                "worst of the rounds' own.\n");
    std::printf("  %s %11s %11s %11s %9s  %s\n", Padded("", 38).c_str(), "ours", "baseline", "difference", "limit",
                "verdict");
    SummaryRow("1. 朗读 to Started, warm, worst", started.worst(), Figures["warm/direct/started"].worst(),
               Figures["warm/difference/started"].worst(), StartGoalMs,
               started.empty() ? "no figure" : Verdict(started.worst() <= StartGoalMs));
    SummaryRow("1. 朗读 to first sound, warm, worst", sound.worst(), Figures["warm/direct/sound"].worst(),
               Figures["warm/difference/sound"].worst(), StartGoalMs,
               sound.empty() ? "no figure" : Verdict(sound.worst() <= StartGoalMs));
    SummaryRow("   朗读 to Started, cold", Figures["cold/ours/started"].worst(), {}, {}, {}, "information");
    SummaryRow("2. pause between sentences, worst", Figures["pause/ours"].worst(), Figures["pause/own"].worst(),
               pause.worst(), PauseGoalMs,
               pause.empty() ? "no figure" : pause.worst() <= PauseGoalMs ? "met (on the difference)" : "MISSED");
    SummaryRow("   pause between sentences, median", Figures["pause/ours"].median(), Figures["pause/own"].median(),
               pause.median(), {}, "");
    SummaryRow("3. mark + page turn + paint, worst", turnOurs.worst(), turnBase.worst(),
               turnOurs.worst() - turnBase.worst(), FrameMs,
               turnOurs.empty() ? "no figure" : Verdict(turnOurs.worst() <= FrameMs), 2);
    SummaryRow("   mark + page turn + paint, mean", turnOurs.mean(), turnBase.mean(), turnOurs.mean() - turnBase.mean(),
               {}, "", 2);
    SummaryRow("   the same, worst processor time", cpuOurs.worst(), cpuBase.worst(), cpuOurs.worst() - cpuBase.worst(),
               {}, "", 2);
}

void RegisterPageTurns()
{
    benchmark::RegisterBenchmark("PageTurn/controller.Next/book40m.utf8.txt", PageTurnByController)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(PageTurns);
    benchmark::RegisterBenchmark("PageTurn/setTopPosition/book40m.utf8.txt", PageTurnBySetTop)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(PageTurns);
}

} // namespace

int main(int argc, char** argv)
{
    Clock.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A failing service must not wait for someone to close a box.
    platform::setMessageBoxHandler([](const platform::BoxRequest& request) {
        std::printf("message box: %s\n", qPrintable(request.text));
        return platform::BoxResult::Ok;
    });

    SpeechService service;
    if (!service.Running()) {
        std::printf("speech_bench: no speech service: %s\n", qPrintable(service.Error()));
        return 1;
    }
    // The service lists its voices while the book loads.
    const double connectFrom = NowMs();
    WarmEngine = std::make_unique<TSpeechEngine>();
    WarmEngine->Start();
    Book = LoadBook(BigBook);
    if (Book.isEmpty()) {
        std::printf("speech_bench: %s missing: python3 ../shared/corpus/build_corpus.py bench/books\n", BigBook);
        return 1;
    }
    Recording = std::make_unique<TSinkRecording>();
    if (!WaitFor([] { return WarmEngine->IsReady(); }, ConnectLimitMs) ||
        !WaitFor([] { return Recording->Running(); }, 5000)) {
        std::printf("speech_bench: the engine or the recorder did not come up\n");
        return 1;
    }
    std::printf("The engine connected in %.0f ms with %lld Chinese voices, using \"%s\".\n", NowMs() - connectFrom,
                qlonglong(WarmEngine->Voices().size()), qPrintable(WarmEngine->Voice()));

    QObject::connect(WarmEngine.get(), &TSpeechEngine::Failed, WarmEngine.get(), [](TSpeechEngine::TProblem problem) {
        std::printf("  the engine failed: %s\n", qPrintable(TSpeechEngine::ProblemText(problem)));
    });

    double phaseFrom = NowMs();
    MeasureWarmStart(Book);
    std::printf("  (took %.1f s)\n", (NowMs() - phaseFrom) / 1000);
    phaseFrom = NowMs();
    MeasurePauses();
    std::printf("  (took %.1f s)\n", (NowMs() - phaseFrom) / 1000);
    // The page turns need no sound; the recorder would only fill its pipe
    // while the event loop waits.
    const double lag = Recording->MedianLagMs();
    Recording.reset();

    phaseFrom = NowMs();
    std::printf("\n");
    RegisterPageTurns();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("  (took %.1f s)\n", (NowMs() - phaseFrom) / 1000);

    // Qt's speechd engine hands every event of the service to every engine
    // in the process, so a second one would confuse the first: the warm
    // engine goes before fresh ones come.
    WarmEngine.reset();
    phaseFrom = NowMs();
    Recording = std::make_unique<TSinkRecording>();
    WaitFor([] { return Recording->Running(); }, 5000);
    MeasureColdStart(Book);
    Recording.reset();
    std::printf("  (took %.1f s)\n", (NowMs() - phaseFrom) / 1000);
    std::printf("\nThe recorder's chunks arrived a median %.1f ms after their last sample sounded; sounds are "
                "placed without that lag.\n",
                lag);
    Report();
    std::printf("\nThe whole run took %.0f s.\n", NowMs() / 1000);
    return 0;
}
