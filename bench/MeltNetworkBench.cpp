#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "solver/Calculation.h"
#include "meltnetwork/MeltNetwork.h"
#include "solver/Stages.h"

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

// The default die with a Cross melt, settled to 1e-10 and adjusted to 1 %.
void BM_CrossMeltConvergedAndAdjusted(benchmark::State& state) {
    const ProblemData pd = DefaultDie(static_cast<int>(state.range(0)));
    const CrossMelt melt{5000.0, 3e4, 0.35};
    int passes = 0;
    for (auto _ : state) {
        const MeltNetwork first = SolveMeltNetwork(pd, melt, 1e-10, 100);
        const AdjustedMeltNetwork adjusted = AdjustMeltNetwork(pd, melt, first, 1e-10, 100, 1000);
        if (!adjusted.Finished) state.SkipWithError(adjusted.Problem.c_str());
        passes = adjusted.Passes;
        benchmark::DoNotOptimize(adjusted.LipOpening.data());
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_CrossMeltConvergedAndAdjusted)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalith

BENCHMARK_MAIN();
