#include <benchmark/benchmark.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "report/ReportStore.h"
#include "run/RunOutcome.h"
#include "solver/Calculation.h"

namespace corvalith {
namespace {

class NoMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { throw std::runtime_error(text); }
};

CalculationInput DieWith(std::initializer_list<std::pair<int, const char*>> changes) {
    CalculationInput input;
    input.Fields = DefaultFieldTexts('.');
    for (const auto& [k, text] : changes) input.Fields[static_cast<std::size_t>(k - 1)] = text;
    return input;
}

// The whole calculation with the report written to memory.
void Calculate(benchmark::State& state, const CalculationInput& input) {
    NoMessages messages;
    ProblemData pd;
    int sweeps = 0;
    for (auto _ : state) {
        MemoryReportStore store;
        const CalculationResult result = RunCalculation(input, pd, messages, store);
        sweeps = result.Sweeps;
        benchmark::DoNotOptimize(store.Text().data());
    }
    state.counters["sweeps"] = sweeps;
}

void BM_DefaultDie(benchmark::State& state) { Calculate(state, DieWith({})); }
BENCHMARK(BM_DefaultDie);

void BM_HundredDivisions(benchmark::State& state) { Calculate(state, DieWith({{12, "100"}})); }
BENCHMARK(BM_HundredDivisions);

void BM_NarrowManifold(benchmark::State& state) {
    Calculate(state, DieWith({{10, "1.0"}, {11, "1.0"}}));
}
BENCHMARK(BM_NarrowManifold);

// What one call of the web page's or the Python module's calculate() does
// natively: the default die, report in memory, outcome and tables collected.
void BM_DefaultDieOneRun(benchmark::State& state) {
    for (auto _ : state) {
        const RunOutcome run = CalculateDataText(std::nullopt, '.', RunOptions{});
        benchmark::DoNotOptimize(run.Report.data());
    }
}
BENCHMARK(BM_DefaultDieOneRun);

}  // namespace
}  // namespace corvalith

BENCHMARK_MAIN();
