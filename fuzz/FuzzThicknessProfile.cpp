// fuzz_thickness_profile: the scanner profile of `corvalith-cli bolts
// --measured`. Byte 0 picks how the sheet lies (bit 0: full width, bit 1: a
// 5 mm trim, bit 2: a 40 mm neck-in); the rest is the file's text. Either
// the reader refuses with BoltInputError naming a line (or saying the file
// holds no points), or the points are finite, positive and rising, read
// back the same when written out again, and map onto a 20-segment die with
// 13 bolts as finite thicknesses whose deviations average to zero, or the
// map is refused with BoltInputError.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "lip/ThicknessProfile.h"

namespace corvalith::fuzz {

namespace {

void Check(std::uint8_t how, std::string_view text) {
    std::vector<ProfilePoint> points;
    try {
        points = ReadThicknessProfile(text);
    } catch (const BoltInputError& e) {
        const std::string_view message = e.what();
        FUZZ_CHECK(message.substr(0, 5) == "line " ||
                   message == "the file holds no profile points");
        return;
    }
    FUZZ_CHECK(points.size() >= 2);
    std::string again = "position_mm,thickness_um\r\n";
    for (std::size_t k = 0; k < points.size(); ++k) {
        FUZZ_CHECK(std::isfinite(points[k].PositionMm));
        FUZZ_CHECK(std::isfinite(points[k].ThicknessUm) && points[k].ThicknessUm > 0.0);
        if (k > 0) FUZZ_CHECK(points[k].PositionMm > points[k - 1].PositionMm);
        char line[96];
        std::snprintf(line, sizeof line, "%.17g,%.17g\r\n", points[k].PositionMm,
                      points[k].ThicknessUm);
        again += line;
    }
    const auto reread = ReadThicknessProfile(again);
    FUZZ_CHECK(reread.size() == points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        FUZZ_CHECK(reread[k].PositionMm == points[k].PositionMm);
        FUZZ_CHECK(reread[k].ThicknessUm == points[k].ThicknessUm);
    }

    std::vector<double> middles;
    for (int k = 0; k < 20; ++k) middles.push_back(16.25 * (k + 0.5));
    std::vector<double> bolts;
    for (int j = 0; j < 13; ++j) bolts.push_back(12.7 + 25.4 * j);
    SheetMap map;
    map.FullWidth = (how & 1) != 0;
    if ((how & 2) != 0) map.TrimMm = 5.0;
    if ((how & 4) != 0) map.NeckInMm = 40.0;
    MappedProfile mapped;
    try {
        mapped = MapProfile(points, map, middles, 325.0, bolts);
    } catch (const BoltInputError& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return;
    }
    FUZZ_CHECK(mapped.ThicknessUm.size() == 20 && mapped.DeviationPercent.size() == 20);
    FUZZ_CHECK(mapped.PointsUsed >= 2);
    double sum = 0.0;
    double largest = 0.0;
    for (std::size_t k = 0; k < 20; ++k) {
        FUZZ_CHECK(std::isfinite(mapped.ThicknessUm[k]) && mapped.ThicknessUm[k] > 0.0);
        FUZZ_CHECK(std::isfinite(mapped.DeviationPercent[k]));
        FUZZ_CHECK(std::isfinite(mapped.SheetMm[k]));
        sum += mapped.DeviationPercent[k];
        largest = std::max(largest, std::fabs(mapped.DeviationPercent[k]));
    }
    FUZZ_CHECK(std::fabs(sum) <= 1e-9 * std::max(1.0, largest) * 20.0);
    FUZZ_CHECK(mapped.HalvesDifferPercent.has_value() == map.FullWidth);
    if (mapped.HalvesDifferPercent)
        FUZZ_CHECK(std::isfinite(*mapped.HalvesDifferPercent) &&
                   *mapped.HalvesDifferPercent >= 0.0);
}

}  // namespace

}  // namespace corvalith::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    corvalith::fuzz::Check(data[0],
                           std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
