// Chapters and search over the 40 MB GBK book, each against a baseline of
// the same run. The chapter list may take no longer than decoding the book,
// the wait a reader already accepts when he opens it. The search's first
// hits must show within 50 ms, and the whole search may cost at most twice
// one plain QStringMatcher pass: batching and the cancel checks are the
// only price of staying responsive. A jump to a chapter, paint included,
// must fit in one frame of 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QStringMatcher>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <time.h>

#include "arx/Arxtextfile.h"
#include "reader/SkinCtrlDM.h"
#include "view/ReaderView.h"
#include "view/text/ChapterFinder.h"
#include "view/text/ChapterRules.h"
#include "view/text/TextSearch.h"

namespace {

const char* const BookName = "book40m.gbk.txt";
// Among the most frequent words of the book (a corpus of classical poems):
// thousands of hits spread over the whole text, so the search hands out
// many batches.
const QString Word = QStringLiteral("不知");
// The main window's view area at its first size.
const QSize ViewSize(655, 330);
constexpr int JumpChapters = 50;
constexpr int JumpRounds = 3;
constexpr int Repetitions = 5;

constexpr double FrameMs = 16.0;
constexpr double FirstBatchMs = 50.0;
constexpr double SearchGoal = 2.0;

QString BookPath()
{
    return QStringLiteral(READER_BENCH_BOOKS_DIR "/") + QString::fromLatin1(BookName);
}

// The text as the main window holds it, decoded once for every benchmark.
struct TBook {
    arx::TCharEncode Encode{};
    QString Text;
};

const TBook& Book()
{
    static const TBook book = [] {
        TBook b;
        TArxTextFile file(nullptr);
        file.Load(BookPath());
        b.Encode = file.GetCharEncode();
        b.Text = file.TakeUCS2(b.Encode);
        return b;
    }();
    return book;
}

const TChapterList& Chapters()
{
    static const TChapterList chapters = TChapterFinder(TChapterRules::Defaults().Rules).Find(Book().Text);
    return chapters;
}

double Fastest(const std::vector<double>& times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

double ElapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The encoding is detected once beforehand: the decode alone is the
// baseline, so the scan is not flattered by a detection pass beside it.
void Decode(benchmark::State& state)
{
    const QString path = BookPath();
    TArxTextFile file(nullptr);
    for (auto _ : state) {
        file.Load(path);
        const QString text = file.TakeUCS2(Book().Encode);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void ChapterScan(benchmark::State& state)
{
    const TChapterFinder finder(TChapterRules::Defaults().Rules);
    const QStringView text = Book().Text;
    qsizetype found = 0;
    for (auto _ : state) {
        const TChapterList list = finder.Find(text);
        found = list.Chapters.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["chapters"] = double(found);
}

// A floor for the part of the scan no rule is involved in, finding the
// lines and trimming them, for telling the splitting from the matching.
void LineSplit(benchmark::State& state)
{
    const QStringView text = Book().Text;
    for (auto _ : state) {
        qsizetype shortLines = 0;
        qsizetype lineStart = 0;
        while (lineStart < text.size()) {
            qsizetype lineEnd = text.indexOf(u'\n', lineStart);
            if (lineEnd < 0) {
                lineEnd = text.size();
            }
            const QStringView line = text.sliced(lineStart, lineEnd - lineStart).trimmed();
            shortLines += !line.isEmpty() && line.size() <= TChapterFinder::MaxHeadingLength;
            lineStart = lineEnd + 1;
        }
        benchmark::DoNotOptimize(shortLines);
    }
}

// Milliseconds from the call to the first batch, the worst of all runs.
double FirstBatchWorstMs = -1;
double FirstBatchMeanMs = -1;
qsizetype SearchHits = 0;
int FirstHitPosition = -1;

void Search(benchmark::State& state)
{
    const QStringView text = Book().Text;
    double firstTotal = 0;
    double firstWorst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        double first = -1;
        qsizetype hits = 0;
        int firstHit = -1;
        clock.start();
        TTextSearch::FindAll(text, Word, [&](const QList<int>& positions) {
            if (first < 0) {
                first = ElapsedMs(clock);
                firstHit = positions.value(0, -1);
            }
            hits += positions.size();
        });
        firstTotal += first;
        firstWorst = std::max(firstWorst, first);
        SearchHits = hits;
        FirstHitPosition = firstHit;
    }
    FirstBatchWorstMs = std::max(FirstBatchWorstMs, firstWorst);
    FirstBatchMeanMs = firstTotal / double(state.iterations());
    state.counters["hits"] = double(SearchHits);
}

qsizetype CountWithMatcher(QStringView text, Qt::CaseSensitivity cs)
{
    const QStringMatcher matcher(Word, cs);
    qsizetype count = 0;
    for (qsizetype at = matcher.indexIn(text); at >= 0; at = matcher.indexIn(text, at + 1)) {
        ++count;
    }
    return count;
}

qsizetype MatcherCount = 0;

void Matcher(benchmark::State& state, Qt::CaseSensitivity cs)
{
    const QStringView text = Book().Text;
    qsizetype count = 0;
    for (auto _ : state) {
        count = CountWithMatcher(text, cs);
        benchmark::DoNotOptimize(count);
    }
    if (cs == Qt::CaseSensitive) {
        MatcherCount = count;
    }
    state.counters["hits"] = double(count);
}

QFont ReadingFont()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    return font;
}

// The chapters a jump goes to: evenly over the book, the last one too,
// visited out of order so that jumps go back as well as forward.
std::vector<int> JumpTargets()
{
    const QList<TChapter>& chapters = Chapters().Chapters;
    std::vector<int> targets;
    if (chapters.isEmpty()) {
        return targets;
    }
    for (int i = 0; i < JumpChapters; ++i) {
        targets.push_back(chapters[qsizetype(i) * chapters.size() / JumpChapters].Position);
    }
    targets.push_back(chapters.last().Position);
    // First, last, second, second to last, ...: long jumps both ways first,
    // shorter ones towards the middle.
    std::vector<int> order;
    for (size_t front = 0, back = targets.size() - 1; front <= back; ++front, --back) {
        order.push_back(targets[front]);
        if (back != front) {
            order.push_back(targets[back]);
        }
    }
    return order;
}

// One jump: milliseconds of this thread's CPU time and of the wall clock.
struct TJump {
    int Position = 0;
    int Order = 0; // 0 for the first jump in a view
    int View = 0;  // 0 for the first view, whose glyphs only its own warming drew
    double Cpu = 0;
    double Wall = 0;
    double SetCpu = 0; // setTopPosition alone, to tell it from the paint
    double IdleBefore = 0; // the queued work of the jump before, run by the event loop
};

std::vector<TJump> Jumps;
double WarmMs = 0;
int JumpsLanded = 0;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Each round opens the book in a new view, so no jump finds its blocks
// laid out by an earlier round.
void JumpToChapter(benchmark::State& state)
{
    const std::vector<int> targets = JumpTargets();
    if (targets.empty()) {
        state.SkipWithError("no chapters found");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        auto view = std::make_unique<TReaderView>();
        QScrollBar bar(Qt::Vertical);
        view->setViewFont(ReadingFont());
        view->attachScrollBar(&bar);
        view->resize(ViewSize);
        view->show();
        QCoreApplication::processEvents();
        view->setText(Book().Text);
        view->viewport()->repaint();
        // The reader's first jump comes after the chapter list has arrived,
        // by when the view has drawn the book's characters once off screen.
        QElapsedTimer warming;
        warming.start();
        while (!view->glyphsWarm()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        WarmMs = std::max(WarmMs, ElapsedMs(warming));
        double total = 0;
        for (size_t i = 0; i < targets.size(); ++i) {
            const int position = targets[i];
            // The reader's click comes from an idle event loop: what the
            // last paint queued (estimates refined from the blocks it laid
            // out, the caret's blink) has run by then, timed on its own.
            const double idleStart = ThreadCpuMs();
            QCoreApplication::processEvents();
            TJump jump;
            jump.IdleBefore = ThreadCpuMs() - idleStart;
            jump.Position = position;
            jump.Order = int(i);
            jump.View = round;
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = ThreadCpuMs();
            view->setTopPosition(position);
            jump.SetCpu = ThreadCpuMs() - cpuStart;
            view->viewport()->repaint();
            jump.Cpu = ThreadCpuMs() - cpuStart;
            jump.Wall = ElapsedMs(clock);
            Jumps.push_back(jump);
            total += jump.Wall;
            // The heading's line at the top, unless the end of the book
            // holds the view back.
            const int top = view->topPosition();
            JumpsLanded += top <= position && position - top <= TChapterFinder::MaxHeadingLength;
        }
        state.SetIterationTime(total / 1000.0 / double(targets.size()));
        ++round;
    }
}

struct TTiming {
    double Cpu = -1; // milliseconds; negative when it did not run
    double Wall = -1;
};

// Keeps the fastest repetition of each benchmark for the verdicts.
class TVerdictReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred) {
                FTimings[run.run_name.function_name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    TTiming Get(const std::string& name) const
    {
        const auto it = FTimings.find(name);
        return it == FTimings.end() ? TTiming{} : it->second;
    }

private:
    std::map<std::string, TTiming> FTimings;
};

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Judged on CPU time, as the load benchmark does: the machine is shared, and
// wall time counts whatever else ran meanwhile; both are printed. The first
// batch is wall time by nature: it is a wait, not work.
void PrintVerdicts(const TVerdictReporter& reporter)
{
    const TChapterList& chapters = Chapters();
    std::printf("\n%s: %lld characters, %lld chapters by rule \"%s\" (%d lines of text)\n", BookName,
                static_cast<long long>(Book().Text.size()), static_cast<long long>(chapters.Chapters.size()),
                qPrintable(chapters.RuleName), chapters.TextLines);

    const TTiming decode = reporter.Get("Decode");
    const TTiming scan = reporter.Get("ChapterScan");
    const TTiming split = reporter.Get("LineSplit");
    if (decode.Cpu >= 0 && scan.Cpu >= 0) {
        std::printf("chapter scan %.1f ms, decode %.1f ms, ratio %.2f (goal <= 1: %s); wall clock: %.1f / %.1f ms",
                    scan.Cpu, decode.Cpu, scan.Cpu / decode.Cpu, Verdict(scan.Cpu <= decode.Cpu), scan.Wall,
                    decode.Wall);
        if (split.Cpu >= 0) {
            std::printf("; splitting the lines alone (a floor) %.1f ms", split.Cpu);
        }
        std::printf("\n");
    }

    const TTiming search = reporter.Get("Search");
    const TTiming exact = reporter.Get("MatcherCaseSensitive");
    const TTiming folded = reporter.Get("MatcherCaseInsensitive");
    if (search.Cpu >= 0) {
        std::printf("search \"%s\": %lld hits (matcher counts %lld), first at %d; first batch after %.2f ms mean,"
                    " %.2f ms worst (goal <= %.0f ms: %s)\n",
                    qPrintable(Word), static_cast<long long>(SearchHits), static_cast<long long>(MatcherCount),
                    FirstHitPosition, FirstBatchMeanMs, FirstBatchWorstMs, FirstBatchMs,
                    Verdict(FirstBatchWorstMs >= 0 && FirstBatchWorstMs <= FirstBatchMs));
        if (exact.Cpu >= 0) {
            std::printf("whole search %.1f ms, QStringMatcher pass %.1f ms, ratio %.2f (goal <= %.1f: %s);"
                        " wall clock: %.1f / %.1f ms",
                        search.Cpu, exact.Cpu, search.Cpu / exact.Cpu, SearchGoal,
                        Verdict(search.Cpu <= SearchGoal * exact.Cpu), search.Wall, exact.Wall);
            if (folded.Cpu >= 0) {
                std::printf("; case-insensitive matcher %.1f ms", folded.Cpu);
            }
            std::printf("\n");
        }
    }

    if (!Jumps.empty()) {
        TJump sum;
        const TJump* worst = &Jumps.front();
        double worstWall = 0;
        double worstSet = 0;
        double worstIdle = 0;
        for (const TJump& jump : Jumps) {
            sum.Cpu += jump.Cpu;
            sum.Wall += jump.Wall;
            sum.SetCpu += jump.SetCpu;
            worst = jump.Cpu > worst->Cpu ? &jump : worst;
            worstWall = std::max(worstWall, jump.Wall);
            worstSet = std::max(worstSet, jump.SetCpu);
            worstIdle = std::max(worstIdle, jump.IdleBefore);
            sum.IdleBefore += jump.IdleBefore;
        }
        const double n = double(Jumps.size());
        std::printf("jump to a chapter + paint, %zu jumps (%zu chapters in each of %d new views): mean %.2f ms,"
                    " worst %.2f ms (goal <= %.0f ms each: %s); wall clock: mean %.2f ms, worst %.2f ms\n",
                    Jumps.size(), JumpTargets().size(), JumpRounds, sum.Cpu / n, worst->Cpu, FrameMs,
                    Verdict(worst->Cpu <= FrameMs), sum.Wall / n, worstWall);
        std::printf("  the book's characters were drawn once off screen within %.0f ms of its opening\n", WarmMs);
        std::printf("  setTopPosition alone: mean %.2f ms, worst %.2f ms; the worst jump was to %d, jump %d of its"
                    " view; %d of %zu jumps showed the heading's line at the top\n",
                    sum.SetCpu / n, worstSet, worst->Position, worst->Order + 1, JumpsLanded, Jumps.size());
        // The font's glyph caches outlive a view: the views after the first
        // show how much of a jump is drawing characters for the first time.
        for (const bool first : {true, false}) {
            double cpu = 0;
            double cpuWorst = 0;
            double set = 0;
            double setWorst = 0;
            int count = 0;
            for (const TJump& jump : Jumps) {
                if ((jump.View == 0) == first) {
                    cpu += jump.Cpu;
                    cpuWorst = std::max(cpuWorst, jump.Cpu);
                    set += jump.SetCpu;
                    setWorst = std::max(setWorst, jump.SetCpu);
                    ++count;
                }
            }
            if (count > 0) {
                std::printf("  %s: mean %.2f ms, worst %.2f ms; of which setTopPosition mean %.2f ms, worst %.2f ms\n",
                            first ? "first view, glyphs warmed by it    " : "later views, glyphs drawn before",
                            cpu / count, cpuWorst, set / count, setWorst);
            }
        }
        std::printf("  queued work a paint leaves to the event loop (not part of a jump): mean %.2f ms,"
                    " worst %.2f ms\n",
                    sum.IdleBefore / n, worstIdle);
    }
}

void RegisterAll()
{
    const auto add = [](const char* name, auto function, auto... arguments) {
        return benchmark::RegisterBenchmark(name, function, arguments...)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(Repetitions)
            ->ComputeStatistics("min", Fastest)
            ->ReportAggregatesOnly(true);
    };
    add("Decode", Decode);
    add("ChapterScan", ChapterScan);
    add("LineSplit", LineSplit);
    add("Search", Search);
    add("MatcherCaseSensitive", Matcher, Qt::CaseSensitive);
    add("MatcherCaseInsensitive", Matcher, Qt::CaseInsensitive);
    benchmark::RegisterBenchmark("JumpToChapter", JumpToChapter)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(JumpRounds);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!QFileInfo::exists(BookPath())) {
        std::fprintf(stderr, "missing %s: run bench/run.sh, which builds the books\n", BookName);
        return 1;
    }
    TSkinCtrlModule skin;
    Book();
    Chapters();
    RegisterAll();
    TVerdictReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintVerdicts(reporter);
    benchmark::Shutdown();
    return 0;
}
