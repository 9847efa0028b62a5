// The curves fit-fluid --plot hands to corvalith-plot: one per temperature,
// each through its own rows.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/FitPlot.h"
#include "fluid/MeltFit.h"

namespace corvalith {
namespace {

constexpr double GasConstant = 8.314462618;

// Rows of a Cross melt (eta0 5000 Pa.s at 210 °C, tau* 30 kPa, n 0.3) shifted
// by Arrhenius with 45 kJ/mol, from the formulas, not from our laws.
std::vector<ViscosityPoint> CrossRows(const std::vector<double>& temperatures) {
    std::vector<ViscosityPoint> rows;
    int line = 1;
    for (const double t : temperatures) {
        const double shift = std::exp(45000.0 / GasConstant * (1.0 / (t + 273.15) - 1.0 / 483.15));
        for (double rate = 0.1; rate < 2000.0; rate *= 3.0) {
            const double eta0 = 5000.0 * shift;
            const double eta = eta0 / (1.0 + std::pow(eta0 * rate / 30000.0, 0.7));
            rows.push_back({rate, eta,
                            temperatures.size() > 1 ? std::optional<double>(t) : std::nullopt,
                            line++});
        }
    }
    return rows;
}

// ln viscosity of the curve at `rate`, interpolated in ln-ln between its points.
double CurveAt(const nlohmann::json& curve, double rate) {
    const auto& points = curve["fit"];
    for (std::size_t k = 1; k < points.size(); ++k) {
        const double r0 = points[k - 1][0], r1 = points[k][0];
        if (rate < r0 || rate > r1) continue;
        const double s = (std::log(rate) - std::log(r0)) / (std::log(r1) - std::log(r0));
        return (1.0 - s) * std::log(points[k - 1][1].get<double>()) +
               s * std::log(points[k][1].get<double>());
    }
    ADD_FAILURE() << "rate " << rate << " outside the curve";
    return 0.0;
}

struct FitPlotCase {
    const char* Name;
    FitModel Model;
    std::vector<double> Temperatures;
};

class FitPlotCases : public ::testing::TestWithParam<FitPlotCase> {};

TEST_P(FitPlotCases, EachCurvePassesThroughItsOwnRows) {
    const auto rows = CrossRows(GetParam().Temperatures);
    const MeltFitResult fit = FitMelt(rows, GetParam().Model);
    const Material entry = FittedMaterial(fit, "x", "test");
    const auto figure =
        nlohmann::json::parse(FitPlotJson(rows, entry, fit.ActivationEnergy.has_value(), "title"));
    EXPECT_EQ(figure["format"], "corvalith-fit");
    EXPECT_EQ(figure["model"], GetParam().Model == FitModel::Cross ? "cross" : "carreau-yasuda");
    const auto& curves = figure["curves"];
    ASSERT_EQ(curves.size(), GetParam().Temperatures.size());
    std::size_t drawn = 0;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const auto& curve = curves[c];
        if (GetParam().Temperatures.size() > 1) {
            EXPECT_EQ(curve["temperature_c"].get<double>(), GetParam().Temperatures[c]);
        } else {
            EXPECT_TRUE(curve["temperature_c"].is_null());
        }
        // The curve reaches a quarter decade past the outermost rows.
        EXPECT_NEAR(std::log10(curve["fit"].front()[0].get<double>()), -1.25, 1e-12);
        for (const auto& row : curve["rows"]) {
            ++drawn;
            const double rate = row[0], eta = row[1];
            // Interpolation between 81 points over 4.8 decades: well inside 1 %.
            EXPECT_NEAR(CurveAt(curve, rate), std::log(eta), 0.01) << rate;
        }
    }
    EXPECT_EQ(drawn, rows.size());
}

const FitPlotCase FitPlotRows[] = {
    {"CrossAtThreeTemperatures", FitModel::Cross, {190.0, 210.0, 230.0}},
    {"CrossAtOne", FitModel::Cross, {210.0}},
    {"CarreauYasudaAtTwo", FitModel::CarreauYasuda, {200.0, 220.0}},
};

INSTANTIATE_TEST_SUITE_P(Fits, FitPlotCases, ::testing::ValuesIn(FitPlotRows),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace corvalith
