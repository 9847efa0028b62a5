// fuzz_temperature_figure: the input is the whole text of a die-temperature
// JSON as corvalith-plot --temperatures reads it. It is refused with a
// reason, or read to lines of finite points (a melt or exit point at least),
// which write back to a JSON that reads to the same lines.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "thermal/TemperatureFigure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto figure = ReadTemperatureFigureJson(text, problem);
    if (!figure) {
        FUZZ_CHECK(!problem.empty());
        return 0;
    }
    FUZZ_CHECK(!figure->Melt.empty() || !figure->Exit.empty());
    for (const auto* line :
         {&figure->ManifoldWall, &figure->LipWall, &figure->Melt, &figure->Exit}) {
        FUZZ_CHECK(line->size() <= 10000);
        for (const auto& [mm, celsius] : *line)
            FUZZ_CHECK(std::isfinite(mm) && std::isfinite(celsius));
    }
    std::string again;
    const auto reread = ReadTemperatureFigureJson(TemperatureFigureJson(*figure), again);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->Adiabatic == figure->Adiabatic);
    FUZZ_CHECK(reread->ManifoldWall == figure->ManifoldWall);
    FUZZ_CHECK(reread->LipWall == figure->LipWall);
    FUZZ_CHECK(reread->Melt == figure->Melt);
    FUZZ_CHECK(reread->Exit == figure->Exit);
    return 0;
}
