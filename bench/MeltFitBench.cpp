// fit-fluid --model cross on a 30-row rheometer curve: parsing the rows,
// the Levenberg-Marquardt fit with its standard errors, and the entry.
// Goal: well under 10 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "fluid/Materials.h"
#include "fluid/MeltFit.h"

namespace {

// A Cross melt (eta0 = 5000 Pa.s, tau* = 30000 Pa, n = 0.3, E = 45 kJ/mol)
// measured at three temperatures with a few per cent of scatter.
std::string ThirtyRows() {
    std::string csv = "shear rate (1/s),viscosity (Pa.s),temperature (C)\n";
    int k = 0;
    for (const double celsius : {190.0, 210.0, 230.0}) {
        const double aT =
            std::exp(45000.0 / 8.314462618 * (1.0 / (celsius + 273.15) - 1.0 / 483.15));
        for (int i = 0; i < 10; ++i, ++k) {
            const double rate = std::pow(10.0, -1.0 + 4.0 * i / 9.0);
            const double eta = aT * 5000.0 / (1.0 + std::pow(aT * 5000.0 * rate / 30000.0, 0.7));
            char row[96];
            std::snprintf(row, sizeof row, "%.6g,%.6g,%g\n", rate,
                          eta * (1.0 + 0.03 * std::sin(1.7 * k)), celsius);
            csv += row;
        }
    }
    return csv;
}

void FitCrossToThirtyRows(benchmark::State& state) {
    const std::string csv = ThirtyRows();
    for (auto _ : state) {
        const auto rows = corvalith::ParseViscosityCsv(csv, "curve.csv");
        const auto fit = corvalith::FitMelt(rows, corvalith::FitModel::Cross);
        const std::string entry =
            corvalith::MaterialJson(corvalith::FittedMaterial(fit, "pp", "curve.csv"));
        benchmark::DoNotOptimize(entry.data());
    }
}
BENCHMARK(FitCrossToThirtyRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
