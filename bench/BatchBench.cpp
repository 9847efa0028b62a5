// A batch of 10,000 generated dies with varied geometry: files per second on
// one thread and on two, the speed-up being the ratio of the two rates.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "cli/Batch.h"

namespace fs = std::filesystem;

namespace {

constexpr int BatchSize = 10000;

struct GeneratedBatch {
    fs::path Root;
    std::vector<std::string> Files;
};

std::string Value(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// Reproducible dies around the window's defaults: every length, height and
// radius, the division count (10 to 100), the flow rate and the unit vary.
const GeneratedBatch& Batch() {
    static const GeneratedBatch batch = [] {
        GeneratedBatch b;
        b.Root =
            fs::temp_directory_path() / ("corvalith-batch-bench-" + std::to_string(::getpid()));
        fs::create_directories(b.Root / "in");
        std::mt19937 random(20240601);
        const auto uniform = [&](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        for (int k = 0; k < BatchSize; ++k) {
            const std::string path =
                (b.Root / "in" / ("die" + std::to_string(k) + ".txt")).string();
            std::ofstream file(path, std::ios::binary);
            const std::string lines[] = {
                "Die Length (cm) = " + Value(uniform(20.0, 60.0)),
                "Slit(1) Height (cm) = " + Value(uniform(0.3, 0.5)),
                "Slit(2) Height (cm) = " + Value(uniform(0.15, 0.25)),
                "Initial Lip Height (cm) = " + Value(uniform(0.2, 0.3)),
                "Slit(1) Length at Die Inlet (cm) = " + Value(uniform(6.0, 10.0)),
                "Slit(1) Length at Die End (cm) = " + Value(uniform(2.0, 4.0)),
                "Slit(2) Length at Die Inlet (cm) = " + Value(uniform(3.0, 5.0)),
                "Slit(2) Length at Die End (cm) = " + Value(uniform(3.0, 5.0)),
                "Lip Length (cm) = " + Value(uniform(0.8, 1.2)),
                "Manifold Radius at Die Inlet (cm) = " + Value(uniform(1.8, 2.5)),
                "Manifold Radius at Die End (cm) = " + Value(uniform(0.8, 1.2)),
                "Number of Division = " +
                    std::to_string(std::uniform_int_distribution<int>(10, 100)(random)),
                "Total Volumetric Flow Rate (cm3/s) = " + Value(uniform(5.0, 15.0)),
                "Standard Viscosity of Fluid (Pa.s) = 1372.9",
                "Standard Shear Rate (1/sec) = 56.8",
                "Flow Index of Power Law Fluid = 0.407",
                "Viscosity Unit = " + std::to_string(k % 2),
            };
            for (const auto& line : lines) file << line << "\r\n";
            b.Files.push_back(path);
        }
        return b;
    }();
    return batch;
}

void BM_Batch(benchmark::State& state) {
    const GeneratedBatch& batch = Batch();
    corvalith::BatchOptions options;
    options.OutDir = (batch.Root / "out").string();
    options.Threads = static_cast<unsigned>(state.range(0));
    fs::create_directories(options.OutDir);
    std::size_t finished = 0;
    for (auto _ : state) {
        const auto entries = corvalith::RunBatch(batch.Files, options);
        finished = 0;
        for (const auto& e : entries) finished += e.Finished() ? 1u : 0u;
    }
    state.counters["files_per_second"] = benchmark::Counter(
        static_cast<double>(batch.Files.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["finished"] = static_cast<double>(finished);
}

BENCHMARK(BM_Batch)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Batch().Root, ignored);
    return 0;
}
