#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "lip/BoltFlow.h"
#include "lip/BoltSchedule.h"
#include "report/ReportStore.h"
#include "solver/Calculation.h"

namespace corvalith {
namespace {

class NoMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { throw std::runtime_error(text); }
};

// The default die with `divisions` segments, after its calculation.
ProblemData AdjustedDie(const char* divisions) {
    CalculationInput input;
    input.Fields = DefaultFieldTexts('.');
    input.Fields[11] = divisions;
    NoMessages messages;
    MemoryReportStore store;
    ProblemData pd;
    RunCalculation(input, pd, messages, store);
    return pd;
}

// Schedule alone: interpolation, and the SVD solve when coupled.
void BM_Schedule(benchmark::State& state) {
    const ProblemData pd = AdjustedDie("20");
    BoltSettings s;
    s.PitchMm = 325.0 / static_cast<double>(state.range(0));
    s.FirstMm = s.PitchMm / 2.0;
    if (state.range(1) != 0)
        s.Influence = NeighbourInfluence(static_cast<std::size_t>(state.range(0)), {0.3, 0.1});
    for (auto _ : state) {
        const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
        benchmark::DoNotOptimize(schedule.Rows.data());
    }
}
BENCHMARK(BM_Schedule)->Args({13, 0})->Args({13, 1})->Args({128, 1})->Unit(benchmark::kMicrosecond);

// The 13 bolts' slopes: one factorisation of the converged network's band
// Jacobian and one solve per bolt (the network's own Newton solve included).
void BM_Sensitivity(benchmark::State& state) {
    const ProblemData pd = AdjustedDie(std::to_string(state.range(0)).c_str());
    BoltSettings s;  // 13 bolts at 25.4 mm from 12.7 mm
    s.Influence = NeighbourInfluence(13, {0.3});
    const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
    for (auto _ : state) {
        const Matrix m = OutflowSensitivity(pd, schedule);
        benchmark::DoNotOptimize(m.data());
    }
}
BENCHMARK(BM_Sensitivity)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The same by central differences: two forward networks per bolt, settled to 1e-10.
void BM_SensitivityByDifferences(benchmark::State& state) {
    const ProblemData pd = AdjustedDie(std::to_string(state.range(0)).c_str());
    BoltSettings s;
    s.Influence = NeighbourInfluence(13, {0.3});
    const BoltSchedule schedule = ComputeBoltSchedule(pd, s);
    for (auto _ : state) {
        const Matrix m = OutflowSensitivityByDifferences(pd, schedule);
        benchmark::DoNotOptimize(m.data());
    }
}
BENCHMARK(BM_SensitivityByDifferences)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// Turns solved for uniform outflow from the targets' turns, with the forward run.
void BM_SolvedTurns(benchmark::State& state) {
    const ProblemData pd = AdjustedDie(std::to_string(state.range(0)).c_str());
    const BoltSchedule schedule = ComputeBoltSchedule(pd, BoltSettings{});
    const BoltNetwork network = NetworkFor(pd, std::nullopt);
    for (auto _ : state) {
        BoltSchedule solved = schedule;
        const PredictedOutflow p = PredictOutflow(solved, network, 1.0 / 16.0, true);
        benchmark::DoNotOptimize(p.LargestPercent);
    }
}
BENCHMARK(BM_SolvedTurns)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalith

BENCHMARK_MAIN();
