#include <benchmark/benchmark.h>

#include <string>

#include "solver/Calculation.h"
#include "solver/Stages.h"
#include "thermal/DieTemperature.h"

namespace corvalith {
namespace {

ProblemData DefaultDie(int divisions) {
    FieldTexts fields = DefaultFieldTexts('.');
    fields[11] = std::to_string(divisions);
    ProblemData pd;
    ReadInputFields(fields, 1, '.', pd);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    return pd;
}

// The default die's thermal calculation: the window's fluid with an
// exponential law (b = 0.00863 1/K), melt and walls at 220 °C, viscous
// heating; temperatures settled to 1e-9 K, the lips adjusted to 1 % around them.
void BM_ThermalDieSettledAndAdjusted(benchmark::State& state) {
    const ProblemData pd = DefaultDie(static_cast<int>(state.range(0)));
    const ThermalMelt melt = WithExponentialLaw(PowerLawFluid{}, 0.00863);
    ThermalInput input;
    input.InletTemperature = 220.0;
    input.Walls = UniformWalls(220.0);
    int passes = 0;
    int picard = 0;
    for (auto _ : state) {
        const ThermalNetwork first = SolveThermalNetwork(pd, melt, input, 1e-10, 100);
        const AdjustedThermalNetwork adjusted =
            AdjustThermalNetwork(pd, melt, input, first, 1e-10, 100, 1000);
        if (!adjusted.Finished) state.SkipWithError(adjusted.Problem.c_str());
        passes = adjusted.Passes;
        picard = first.Passes;
        benchmark::DoNotOptimize(adjusted.Network.LipOpening.data());
    }
    state.counters["adjustment_passes"] = passes;
    state.counters["temperature_passes"] = picard;
}
BENCHMARK(BM_ThermalDieSettledAndAdjusted)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// One settled thermal network before adjustment.
void BM_ThermalDieSettled(benchmark::State& state) {
    const ProblemData pd = DefaultDie(static_cast<int>(state.range(0)));
    const ThermalMelt melt = WithExponentialLaw(PowerLawFluid{}, 0.00863);
    ThermalInput input;
    input.InletTemperature = 220.0;
    input.Walls = UniformWalls(220.0);
    for (auto _ : state) {
        const ThermalNetwork first = SolveThermalNetwork(pd, melt, input, 1e-10, 100);
        benchmark::DoNotOptimize(first.NodeTemperature.data());
    }
}
BENCHMARK(BM_ThermalDieSettled)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalith

BENCHMARK_MAIN();
