#include <benchmark/benchmark.h>

#include <string>

#include "design/DieDesign.h"
#include "solver/Calculation.h"

namespace corvalith {
namespace {

ProblemData DefaultDie(int divisions) {
    FieldTexts fields = DefaultFieldTexts('.');
    fields[11] = std::to_string(divisions);
    ProblemData pd;
    ReadInputFields(fields, 1, '.', pd);
    return pd;
}

// The design and its forward check, as corvalith-cli design makes them.
void DesignAndCheck(benchmark::State& state, ManifoldRule rule, ManifoldPath path) {
    const ProblemData die = DefaultDie(static_cast<int>(state.range(0)));
    DesignOptions options;
    options.Manifold = rule;
    options.Path = path;
    double deviation = 0.0;
    int sweeps = 0;
    for (auto _ : state) {
        const DieDesign design = DesignDie(die, options);
        const DesignCheck check = CheckDesign(design);
        // Not the modifiable `deviation`: given to DoNotOptimize's "+m,r"
        // operand, GCC 12 -O3 dropped its store, and it was read unset below.
        benchmark::DoNotOptimize(check.LargestDeviation);
        deviation = check.LargestDeviation;
        sweeps = check.Sweeps;
    }
    if (deviation > 1e-9) state.SkipWithError("the designed die is not even");
    state.counters["sweeps"] = sweeps;
}

void BM_DesignTaperStraight(benchmark::State& state) {
    DesignAndCheck(state, ManifoldRule::Taper, ManifoldPath::Straight);
}
void BM_DesignConstantShearInclined(benchmark::State& state) {
    DesignAndCheck(state, ManifoldRule::ConstantShear, ManifoldPath::Inclined);
}
BENCHMARK(BM_DesignTaperStraight)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesignConstantShearInclined)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalith

BENCHMARK_MAIN();
