#pragma once

// Every figure a benchmark program times, kept by name for the summary it
// prints at the end beside the figure's baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

namespace bench {

struct TFigure {
    double total = 0;
    double worst = 0;
    double best = 1e9;
    int count = 0;

    void add(double ms)
    {
        total += ms;
        worst = std::max(worst, ms);
        best = std::min(best, ms);
        ++count;
    }
    double mean() const { return count > 0 ? total / count : 0.0; }
};

inline std::map<std::string, TFigure> Figures;

// Times each iteration with `measure` (milliseconds, the benchmark's manual
// time) and keeps it under `key`.
template <typename Measure>
void runTimed(benchmark::State& state, const std::string& key, Measure measure)
{
    for (auto _ : state) {
        const double ms = measure(state);
        Figures[key].add(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

// Registers a benchmark whose iterations report their own milliseconds
// (runTimed does), with the arguments it is called with after the state.
template <typename Function, typename... Arguments>
benchmark::internal::Benchmark* addTimed(const std::string& name, Function function, Arguments... arguments)
{
    return benchmark::RegisterBenchmark(name.c_str(), function, arguments...)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

} // namespace bench
