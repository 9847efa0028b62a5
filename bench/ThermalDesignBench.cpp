#include <benchmark/benchmark.h>

#include <string>

#include "solver/Calculation.h"
#include "solver/Stages.h"
#include "thermal/ThermalDesign.h"

namespace corvalith {
namespace {

// The default die designed with its temperatures: the window's fluid with an
// exponential law (b = 0.00863 1/K), melt and walls at 220 °C, viscous
// heating; redesigned until the slit(1) lengths settle to 1e-9, then checked
// through the designed die's thermal network.
void BM_ThermalDesign(benchmark::State& state) {
    FieldTexts fields = DefaultFieldTexts('.');
    fields[11] = std::to_string(state.range(0));
    ProblemData inputs;
    ReadInputFields(fields, 1, '.', inputs);
    const ThermalMelt melt = WithExponentialLaw(PowerLawFluid{}, 0.00863);
    ThermalInput input;
    input.InletTemperature = 220.0;
    input.Walls = UniformWalls(220.0);
    int redesigns = 0;
    for (auto _ : state) {
        try {
            const ThermalDieDesign made =
                DesignDieWithTemperatures(inputs, {}, melt, input, nullptr);
            redesigns = made.Redesigns;
            benchmark::DoNotOptimize(made.Design.Segments.data());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["redesigns"] = redesigns;
}
BENCHMARK(BM_ThermalDesign)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalith

BENCHMARK_MAIN();
