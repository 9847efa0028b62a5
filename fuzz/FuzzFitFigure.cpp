// fuzz_fit_figure: the input is the whole text of a fitted curve's JSON as
// corvalith-plot --fit reads it. It is refused with a reason, or read to
// curves whose every point is positive and finite, which write back to a
// JSON that reads to the same curves.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fluid/FitFigure.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const auto figure = ReadFitFigureJson(text, problem);
    if (!figure) {
        FUZZ_CHECK(!problem.empty());
        return 0;
    }
    FUZZ_CHECK(!figure->Curves.empty() && figure->Curves.size() <= 1000);
    std::size_t points = 0;
    for (const FitCurve& curve : figure->Curves) {
        if (curve.Temperature) FUZZ_CHECK(std::isfinite(*curve.Temperature));
        for (const auto* list : {&curve.Rows, &curve.Fitted}) {
            for (const auto& [rate, viscosity] : *list) {
                FUZZ_CHECK(std::isfinite(rate) && rate > 0.0);
                FUZZ_CHECK(std::isfinite(viscosity) && viscosity > 0.0);
                ++points;
            }
        }
    }
    FUZZ_CHECK(points > 0);
    std::string again;
    const auto reread = ReadFitFigureJson(FitFigureJson(*figure), again);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->Title == figure->Title && reread->Model == figure->Model);
    FUZZ_CHECK(reread->Curves.size() == figure->Curves.size());
    for (std::size_t k = 0; k < figure->Curves.size(); ++k) {
        FUZZ_CHECK(reread->Curves[k].Temperature == figure->Curves[k].Temperature);
        FUZZ_CHECK(reread->Curves[k].Rows == figure->Curves[k].Rows);
        FUZZ_CHECK(reread->Curves[k].Fitted == figure->Curves[k].Fitted);
    }
    return 0;
}
