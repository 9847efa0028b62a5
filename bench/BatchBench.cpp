// A batch of 10,000 generated dies with varied geometry: files per second on
// one thread and on two, the speed-up being the ratio of the two rates.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "cli/Batch.h"
#include "solver/Calculation.h"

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

// Reproducible dies: every length, height and radius, the division count
// (10 to 100), the flow rate and the unit vary.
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
        // The window's defaults, each length, height and radius within 15 %.
        const double defaults[] = {32.5, 0.40, 0.20, 0.24, 8.0, 3.0, 4.0, 4.0, 1.0, 2.0, 1.0};
        for (int k = 0; k < BatchSize; ++k) {
            const std::string path =
                (b.Root / "in" / ("die" + std::to_string(k) + ".txt")).string();
            std::ofstream file(path, std::ios::binary);
            std::vector<std::string> lines;
            for (std::size_t i = 0; i < std::size(defaults); ++i)
                lines.push_back(std::string(corvalith::FieldLabels[i]) + " = " +
                                Value(defaults[i] * uniform(0.85, 1.15)));
            lines.push_back("Number of Division = " +
                            std::to_string(std::uniform_int_distribution<int>(10, 100)(random)));
            lines.push_back("Total Volumetric Flow Rate (cm3/s) = " + Value(uniform(6.5, 12.0)));
            lines.push_back("Standard Viscosity of Fluid (Pa.s) = 1372.9");
            lines.push_back("Standard Shear Rate (1/sec) = 56.8");
            lines.push_back("Flow Index of Power Law Fluid = 0.407");
            lines.push_back("Viscosity Unit = " + std::to_string(k % 2));
            for (const auto& line : lines) file << line << "\r\n";
            b.Files.push_back(path);
        }
        return b;
    }();
    return batch;
}

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_Batch(benchmark::State& state) {
    const GeneratedBatch& batch = Batch();
    corvalith::BatchOptions options;
    options.OutDir = (batch.Root / "out").string();
    options.Threads = static_cast<unsigned>(state.range(0));
    fs::create_directories(options.OutDir);
    std::size_t finished = 0;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        const auto entries = corvalith::RunBatch(batch.Files, options);
        cpuSeconds += ProcessCpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        finished = 0;
        for (const auto& e : entries) finished += e.Finished() ? 1u : 0u;
    }
    // The one-thread run comes first; the others report their speed-up over it.
    static double oneThreadSeconds = 0.0;
    seconds /= static_cast<double>(state.iterations());
    if (state.range(0) == 1) oneThreadSeconds = seconds;
    if (oneThreadSeconds > 0.0) state.counters["speed_up"] = oneThreadSeconds / seconds;
    state.counters["files_per_second"] = benchmark::Counter(
        static_cast<double>(batch.Files.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["finished"] = static_cast<double>(finished);
    // CPU time of all threads: on a shared machine the wall time also counts
    // the other programs' turns, this does not.
    state.counters["files_per_cpu_second"] = static_cast<double>(batch.Files.size()) *
                                             static_cast<double>(state.iterations()) / cpuSeconds;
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
