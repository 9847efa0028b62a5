// fuzz_design_json: the input is the whole text of a design's JSON as
// corvalith-plot --design reads it. It is refused with a reason, or read to
// a drawing whose every length is positive and finite, with 2 to 100
// segments at rising positions inside the die.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "design/DesignJson.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto drawing = ReadDesignJson(text, problem);
    if (!drawing) {
        FUZZ_CHECK(!problem.empty());
        return 0;
    }
    const DesignDrawing& d = *drawing;
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    FUZZ_CHECK(positive(d.DieLength) && positive(d.LipLength) && positive(d.FlowIndex));
    FUZZ_CHECK(positive(d.Slit2LengthInlet) && positive(d.Slit2LengthEnd));
    const std::size_t n = d.Position.size();
    FUZZ_CHECK(n >= 2 && n <= 100);
    FUZZ_CHECK(d.ManifoldRadius.size() == n && d.Slit1Length.size() == n);
    for (std::size_t i = 0; i < n; ++i) {
        FUZZ_CHECK(positive(d.Position[i]) && d.Position[i] < d.DieLength);
        FUZZ_CHECK(i == 0 || d.Position[i] > d.Position[i - 1]);
        FUZZ_CHECK(positive(d.ManifoldRadius[i]) && positive(d.Slit1Length[i]));
    }
    FUZZ_CHECK(std::isfinite(d.TaperSlit1Inlet) && std::isfinite(d.TaperSlit1End));
    FUZZ_CHECK(d.RobustnessDeviation.size() == d.RobustnessFlowIndex.size());
    return 0;
}
