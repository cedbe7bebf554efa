// Opening a book the way the main window does (Load, GetCharEncode, ToUCS2)
// against its floor, measured in the same run: the plain file read, plus one
// decoder call over the bytes already in memory into storage allocated
// beforehand. The goal is a load within 1.5 times that floor. It also
// prints the peak memory of one load, which should be the file's bytes plus
// the UTF-16 text and nothing more: no zero-filled temporary, no third copy.
#include <benchmark/benchmark.h>

#include "arx/Arxtextfile.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 1.5; // for a GBK book
constexpr int kRepetitions = 5;

struct Book {
    const char* name;
    bool utf8;
};

const Book kBooks[] = {
    {"book40m.gbk.txt", false},
    {"book8m.gbk.txt", false},
    {"book40m.utf8.txt", true},
};

QString BookPath(const Book& book)
{
    return QStringLiteral(READER_BENCH_BOOKS_DIR "/") + QString::fromLatin1(book.name);
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Load(benchmark::State& state, const QString& path)
{
    TArxTextFile file(nullptr);
    for (auto _ : state) {
        file.Load(path);
        const QString text = file.ToUCS2(file.GetCharEncode());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void Detect(benchmark::State& state, const QString& path)
{
    TArxTextFile file(nullptr);
    file.Load(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.GetCharEncode());
    }
}

// Open and one read into a buffer that is already allocated and touched.
void FileRead(benchmark::State& state, const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    std::vector<char> buffer(static_cast<size_t>(size));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.read(buffer.data(), size) != size) {
            state.SkipWithError("cannot read the book");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

void IconvFloor(benchmark::State& state, const QString& path)
{
    const QByteArray bytes = ReadWhole(path);
    std::vector<char16_t> out(static_cast<size_t>(bytes.size()), u' ');
    const iconv_t cd = iconv_open("UTF-16LE", "CP936");
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.constData());
        size_t inLeft = static_cast<size_t>(bytes.size());
        char* outPos = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * sizeof(char16_t);
        if (iconv(cd, &in, &inLeft, &outPos, &outLeft) == static_cast<size_t>(-1)) {
            state.SkipWithError("the book is not clean GBK");
            break;
        }
        benchmark::DoNotOptimize(outPos);
    }
    iconv_close(cd);
}

void Utf8Floor(benchmark::State& state, const QString& path)
{
    const QByteArray bytes = ReadWhole(path);
    std::vector<char16_t> out(static_cast<size_t>(bytes.size()), u' ');
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::decodeUtf8Into(bytes.constData(), bytes.size(), out.data()));
    }
}

// For comparison: Qt's own UTF-8 decoder, into storage allocated beforehand.
void QtUtf8(benchmark::State& state, const QString& path)
{
    const QByteArray bytes = ReadWhole(path);
    std::vector<char16_t> out(static_cast<size_t>(bytes.size()), u' ');
    for (auto _ : state) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        benchmark::DoNotOptimize(decoder.appendToBuffer(reinterpret_cast<QChar*>(out.data()), bytes));
    }
}

std::string Name(const char* what, const Book& book)
{
    return std::string(what) + "/" + book.name;
}

double Fastest(const std::vector<double>& times)
{
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

void Register(const Book& book)
{
    const QString path = BookPath(book);
    const auto add = [](const std::string& name, auto fn, const QString& p) {
        benchmark::RegisterBenchmark(name.c_str(), fn, p)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(kRepetitions)
            ->ComputeStatistics("min", Fastest)
            ->ReportAggregatesOnly(true);
    };
    add(Name("Load", book), Load, path);
    add(Name("FileRead", book), FileRead, path);
    add(Name(book.utf8 ? "Utf8Floor" : "IconvFloor", book), book.utf8 ? Utf8Floor : IconvFloor, path);
    add(Name("Detect", book), Detect, path);
    if (book.utf8) {
        add(Name("QtUtf8", book), QtUtf8, path);
    }
}

struct Timing {
    double cpu = -1; // milliseconds, negative when it did not run
    double wall = -1;
};

// Keeps the fastest repetition of each benchmark for the ratios printed at
// the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred) {
                timings_[run.run_name.function_name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    Timing Get(const std::string& name) const
    {
        const auto it = timings_.find(name);
        return it == timings_.end() ? Timing{} : it->second;
    }

private:
    std::map<std::string, Timing> timings_;
};

// The goal is judged on CPU time: the machine is shared, and wall time also
// counts whatever else ran meanwhile. Both are printed. A UTF-8 book has no
// goal: recognising it is a whole validating pass that its floor lacks.
void PrintRatios(const RatioReporter& reporter)
{
    for (const Book& book : kBooks) {
        const Timing load = reporter.Get(Name("Load", book));
        const Timing read = reporter.Get(Name("FileRead", book));
        const Timing decode = reporter.Get(Name(book.utf8 ? "Utf8Floor" : "IconvFloor", book));
        if (load.cpu < 0 || read.cpu < 0 || decode.cpu < 0) {
            continue;
        }
        const double ratio = load.cpu / (read.cpu + decode.cpu);
        const double wallRatio = load.wall / (read.wall + decode.wall);
        const char* verdict = book.utf8 ? "no goal" : ratio <= kGoal ? "met" : "MISSED";
        std::printf("%s: load %.1f ms, floor %.1f ms (read %.1f + decode %.1f), ratio %.2f (goal <= %.2f: %s);"
                    " wall clock: load %.1f ms, floor %.1f ms, ratio %.2f\n",
            book.name, load.cpu, read.cpu + decode.cpu, read.cpu, decode.cpu, ratio, kGoal, verdict, load.wall,
            read.wall + decode.wall, wallRatio);
    }
}

// Resident memory in kB from /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const char* field)
{
    const QList<QByteArray> lines = ReadWhole(QStringLiteral("/proc/self/status")).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(std::strlen(field)) + 1).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Peak resident growth of one load, taken before any benchmark has warmed
// the heap: the peak mark is reset to the current size, then read back.
void PrintPeakMemory(const Book& book)
{
    const QString path = BookPath(book);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1) {
        std::printf("peak memory: not measured (cannot reset the peak mark)\n");
        return;
    }
    clearRefs.close();
    const long before = StatusKb("VmRSS");
    TArxTextFile file(nullptr);
    file.Load(path);
    const QString text = file.ToUCS2(file.GetCharEncode());
    const long peak = StatusKb("VmHWM");
    const double fileMb = double(QFileInfo(path).size()) / (1 << 20);
    const double textMb = double(text.size()) * 2 / (1 << 20);
    std::printf("peak memory of loading %s: +%.1f MB; file %.1f MB + UTF-16 text %.1f MB = %.1f MB\n", book.name,
        double(peak - before) / 1024, fileMb, textMb, fileMb + textMb);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const Book& book : kBooks) {
        if (!QFileInfo::exists(BookPath(book))) {
            std::fprintf(stderr, "missing %s: run bench/run.sh, which builds the books\n", book.name);
            return 1;
        }
    }
    PrintPeakMemory(kBooks[0]);
    PrintPeakMemory(kBooks[2]);
    for (const Book& book : kBooks) {
        Register(book);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
