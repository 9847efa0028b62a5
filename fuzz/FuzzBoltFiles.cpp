// fuzz_bolt_files: the two CSV files of `corvalith-cli bolts`. Byte 0 picks
// the file (bit 0 clear: --current openings, set: --influence matrix); the
// rest is its text. Either the reader refuses with BoltInputError, or what
// it read is well formed, reads back the same when written out again, and
// goes through the checks and the solve that follow it in the program.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "lip/BoltFiles.h"

namespace corvalith::fuzz {

namespace {

std::string Shortest(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    FUZZ_CHECK(error == std::errc());
    return std::string(buffer, end);
}

void CheckCurrent(std::string_view text) {
    std::vector<MeasuredOpening> rows;
    try {
        rows = ReadCurrentOpenings(text);
    } catch (const BoltInputError& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return;
    }
    FUZZ_CHECK(!rows.empty());
    std::vector<bool> seen(MaxBolts + 1, false);
    int largest = 0;
    std::string again = "bolt,opening_mm\r\n";
    for (const auto& row : rows) {
        FUZZ_CHECK(row.Bolt >= 1);
        FUZZ_CHECK(std::isfinite(row.OpeningMm) && row.OpeningMm > 0.0);
        if (static_cast<std::size_t>(row.Bolt) <= MaxBolts) {
            FUZZ_CHECK(!seen[static_cast<std::size_t>(row.Bolt)]);
            seen[static_cast<std::size_t>(row.Bolt)] = true;
        }
        largest = std::max(largest, row.Bolt);
        again += std::to_string(row.Bolt) + "," + Shortest(row.OpeningMm) + "\r\n";
    }
    const auto reread = ReadCurrentOpenings(again);
    FUZZ_CHECK(reread.size() == rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        FUZZ_CHECK(reread[k].Bolt == rows[k].Bolt && reread[k].OpeningMm == rows[k].OpeningMm);
    }
    // On a die of as many bolts as the largest number: complete exactly when
    // every number up to it was given.
    if (static_cast<std::size_t>(largest) > MaxBolts) return;
    const auto bolts = static_cast<std::size_t>(largest);
    try {
        const auto openings = OpeningsByBolt(rows, bolts);
        FUZZ_CHECK(rows.size() == bolts);
        for (const auto& row : rows)
            FUZZ_CHECK(openings[static_cast<std::size_t>(row.Bolt) - 1] == row.OpeningMm);
    } catch (const BoltInputError&) {
        FUZZ_CHECK(rows.size() != bolts);
    }
    if (bolts > 1) {
        bool refused = false;
        try {
            OpeningsByBolt(rows, bolts - 1);
        } catch (const BoltInputError&) {
            refused = true;
        }
        FUZZ_CHECK(refused);  // the largest bolt is then beyond the die
    }
}

void CheckInfluence(std::string_view text) {
    Matrix a;
    try {
        a = ReadInfluenceMatrix(text);
    } catch (const BoltInputError& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return;
    }
    FUZZ_CHECK(!a.empty() && a.size() <= MaxBolts);
    std::string again;
    for (const auto& row : a) {
        FUZZ_CHECK(row.size() == a[0].size());
        for (std::size_t j = 0; j < row.size(); ++j) {
            FUZZ_CHECK(std::isfinite(row[j]) && std::fabs(row[j]) <= MaxInfluenceRatio);
            again += (j == 0 ? "" : ",") + Shortest(row[j]);
        }
        again += '\n';
    }
    FUZZ_CHECK(ReadInfluenceMatrix(again) == a);

    const std::size_t n = a.size();
    if (a[0].size() != n || n > 40) return;
    std::vector<double> change(n);
    for (std::size_t i = 0; i < n; ++i) change[i] = 0.1 * static_cast<double>(i + 1) - 0.3;
    InfluenceSolution solution;
    try {
        solution = SolveInfluence(a, change, "--influence");
    } catch (const BoltInputError& e) {
        FUZZ_CHECK(std::string_view(e.what()).substr(0, 13) == "--influence: ");
        return;
    }
    FUZZ_CHECK(solution.Condition >= 1.0 - 1e-12 && solution.Condition <= MaxInfluenceCondition);
    FUZZ_CHECK(solution.Advances.size() == n);
    double normA = 0.0;
    double normX = 0.0;
    double normB = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double rowSum = 0.0;
        for (const double v : a[i]) rowSum += std::fabs(v);
        normA = std::max(normA, rowSum);
        FUZZ_CHECK(std::isfinite(solution.Advances[i]));
        normX = std::max(normX, std::fabs(solution.Advances[i]));
        normB = std::max(normB, std::fabs(change[i]));
    }
    for (std::size_t i = 0; i < n; ++i) {
        double predicted = 0.0;
        for (std::size_t j = 0; j < n; ++j) predicted += a[i][j] * solution.Advances[j];
        FUZZ_CHECK(std::fabs(predicted - change[i]) <= 1e-10 * (normA * normX + normB));
    }
}

}  // namespace

}  // namespace corvalith::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0)
        corvalith::fuzz::CheckCurrent(text);
    else
        corvalith::fuzz::CheckInfluence(text);
    return 0;
}
