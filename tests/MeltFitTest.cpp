// Nonlinear fits of Cross and Carreau-Yasuda melts: synthetic curves from
// known parameters (written out here, not through the melt code) come back,
// the standard errors cover the truth under noise, and the printed entry
// reads back to the same melt.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fluid/Materials.h"
#include "fluid/Melt.h"
#include "fluid/MeltFit.h"

namespace corvalith {
namespace {

std::string FluidErrorOf(const auto& call) {
    try {
        call();
    } catch (const FluidError& e) {
        return e.what();
    }
    return "(no error)";
}

struct Truth {
    FitModel Model = FitModel::Cross;
    // Cross: eta0, tau*, n; Carreau-Yasuda: eta0, lambda, a, n.
    std::vector<double> Curve;
    double ActivationEnergy = 0.0;  // J/mol
};

// eta at the reference temperature; a_T multiplies eta0 and lambda.
double TrueViscosity(const Truth& t, double rate, double aT) {
    if (t.Model == FitModel::Cross) {
        const double eta0 = aT * t.Curve[0];
        return eta0 / (1.0 + std::pow(eta0 * rate / t.Curve[1], 1.0 - t.Curve[2]));
    }
    const double a = t.Curve[2];
    return aT * t.Curve[0] *
           std::pow(1.0 + std::pow(aT * t.Curve[1] * rate, a), (t.Curve[3] - 1.0) / a);
}

double Arrhenius(double energy, double celsius, double referenceCelsius) {
    return std::exp(energy / 8.314462618 *
                    (1.0 / (celsius + 273.15) - 1.0 / (referenceCelsius + 273.15)));
}

// Rows at 10^-2 .. 10^3 1/s at each temperature, times exp(noise * z) with z
// of unit variance from a fixed sequence.
std::vector<ViscosityPoint> Rows(const Truth& t, const std::vector<double>& temperatures,
                                 double reference, int perTemperature, double noise) {
    std::uint64_t state = 12345;
    const auto uniform = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    std::vector<ViscosityPoint> rows;
    const std::vector<double> at = temperatures.empty() ? std::vector<double>{0.0} : temperatures;
    for (const double celsius : at) {
        const double aT =
            temperatures.empty() ? 1.0 : Arrhenius(t.ActivationEnergy, celsius, reference);
        for (int k = 0; k < perTemperature; ++k) {
            ViscosityPoint p;
            p.ShearRate = std::pow(10.0, -2.0 + 5.0 * k / (perTemperature - 1));
            const double z = std::sqrt(3.0) * (2.0 * uniform() - 1.0);
            p.Viscosity = TrueViscosity(t, p.ShearRate, aT) * std::exp(noise * z);
            if (!temperatures.empty()) p.Temperature = celsius;
            p.Line = static_cast<int>(rows.size()) + 1;
            rows.push_back(p);
        }
    }
    return rows;
}

std::vector<double> Expected(const Truth& t, bool shifted) {
    std::vector<double> values = t.Curve;
    if (shifted) values.push_back(t.ActivationEnergy);
    return values;
}

const Truth CrossTruth{FitModel::Cross, {5000.0, 30000.0, 0.3}, 45000.0};
const Truth CarreauTruth{FitModel::CarreauYasuda, {8000.0, 0.5, 2.0, 0.4}, 60000.0};
const Truth YasudaTruth{FitModel::CarreauYasuda, {3000.0, 0.05, 0.7, 0.25}, 38000.0};

struct Case {
    const char* Name;
    Truth T;
    std::vector<double> Temperatures;
    double Reference;  // the middle measured temperature
    int PerTemperature;
};

const Case Cases[] = {
    {"cross, no temperature", CrossTruth, {}, 0.0, 30},
    {"cross, one temperature", CrossTruth, {210.0}, 210.0, 12},
    {"cross, two temperatures", CrossTruth, {230.0, 200.0}, 200.0, 12},
    {"cross, three temperatures", CrossTruth, {190.0, 210.0, 250.0}, 210.0, 10},
    {"carreau, no temperature", CarreauTruth, {}, 0.0, 30},
    {"carreau, three temperatures", CarreauTruth, {240.0, 200.0, 220.0}, 220.0, 10},
    {"carreau-yasuda, no temperature", YasudaTruth, {}, 0.0, 30},
    {"carreau-yasuda, two temperatures", YasudaTruth, {260.0, 230.0}, 230.0, 15},
};

TEST(MeltFitTest, ExactCurvesGiveTheirParametersBack) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        const auto rows = Rows(c.T, c.Temperatures, c.Reference, c.PerTemperature, 0.0);
        const MeltFitResult fit = FitMelt(rows, c.T.Model);
        const bool shifted = c.Temperatures.size() >= 2;
        const std::vector<double> expected = Expected(c.T, shifted);
        ASSERT_EQ(fit.Parameters.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_NEAR(fit.Parameters[k].Value / expected[k], 1.0, 1e-6)
                << fit.Parameters[k].Label;
            // Residuals of round-off leave next to no uncertainty.
            EXPECT_LT(fit.Parameters[k].StandardError, 1e-6 * expected[k])
                << fit.Parameters[k].Label;
        }
        EXPECT_EQ(fit.ActivationEnergy.has_value(), shifted);
        if (!c.Temperatures.empty()) {
            ASSERT_TRUE(fit.ReferenceTemperature.has_value());
            EXPECT_EQ(*fit.ReferenceTemperature, c.Reference);
        }
        EXPECT_LT(fit.LargestRelativeError, 1e-9);
        EXPECT_EQ(fit.RowsUsed, static_cast<int>(rows.size()));
    }
}

TEST(MeltFitTest, UnderNoiseTheStandardErrorsCoverTheTruth) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        const auto rows = Rows(c.T, c.Temperatures, c.Reference, c.PerTemperature, 0.02);
        const MeltFitResult fit = FitMelt(rows, c.T.Model);
        // The same scatter doubled: the residuals double, and so (nearly) do the standard errors.
        const MeltFitResult twice =
            FitMelt(Rows(c.T, c.Temperatures, c.Reference, c.PerTemperature, 0.04), c.T.Model);
        const std::vector<double> expected = Expected(c.T, c.Temperatures.size() >= 2);
        ASSERT_EQ(twice.Parameters.size(), expected.size());
        ASSERT_EQ(fit.Parameters.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const FittedParameter& p = fit.Parameters[k];
            EXPECT_GT(p.StandardError, 0.0) << p.Label;
            EXPECT_LT(std::fabs(p.Value - expected[k]), 4.0 * p.StandardError) << p.Label;
            EXPECT_NEAR(p.Value / expected[k], 1.0, 0.15) << p.Label;
            EXPECT_NEAR(twice.Parameters[k].StandardError / p.StandardError, 2.0, 0.5) << p.Label;
        }
        // 2 % scatter of uniform shape stays within sqrt(3) * 2 % of the truth.
        EXPECT_LT(fit.LargestRelativeError, 0.08);
        EXPECT_GT(fit.LargestRelativeError, 0.01);
    }
}

TEST(MeltFitTest, ThePrintedEntryReadsBackToTheSameMeltAtEveryTemperature) {
    for (const Case& c : {Cases[3], Cases[5], Cases[7]}) {
        SCOPED_TRACE(c.Name);
        const MeltFitResult fit =
            FitMelt(Rows(c.T, c.Temperatures, c.Reference, c.PerTemperature, 0.0), c.T.Model);
        const Material entry = FittedMaterial(fit, "fitted", "test");
        const std::vector<Material> read =
            ParseMaterials("{\"materials\": [" + MaterialJson(entry) + "]}", "m.json");
        ASSERT_EQ(read.size(), 1u);
        ASSERT_TRUE(read[0].Model.has_value());
        EXPECT_EQ(MeltParameters(*read[0].Model), MeltParameters(fit.Melt));
        EXPECT_EQ(read[0].ReferenceTemperature, fit.ReferenceTemperature);
        EXPECT_EQ(read[0].Shift.ActivationEnergy, *fit.ActivationEnergy);
        // The materials file's own shift reproduces the curves measured at the other temperatures.
        for (const double celsius : c.Temperatures) {
            const Melt melt = MeltOf(read[0], celsius);
            const double aT = Arrhenius(c.T.ActivationEnergy, celsius, c.Reference);
            for (const double rate : {0.01, 3.0, 800.0})
                EXPECT_NEAR(Viscosity(melt, rate) / TrueViscosity(c.T, rate, aT), 1.0, 1e-6)
                    << celsius << " \u00b0C, " << rate << " 1/s";
        }
    }
}

TEST(MeltFitTest, RefusesRowsThatCannotDetermineTheModel) {
    std::vector<ViscosityPoint> powerLaw;
    for (int k = 0; k < 10; ++k) {
        const double rate = std::pow(10.0, k / 3.0);
        powerLaw.push_back({rate, 2000.0 * std::pow(rate, -0.6), std::nullopt, k + 1});
    }
    auto warmerIsThicker = Rows(CrossTruth, {200.0, 240.0}, 240.0, 8, 0.0);
    for (auto& p : warmerIsThicker) p.Temperature = p.Temperature == 200.0 ? 240.0 : 200.0;
    const auto three = Rows(CarreauTruth, {}, 0.0, 30, 0.0);
    const std::vector<ViscosityPoint> fourRows(three.begin(), three.begin() + 4);

    struct Refusal {
        std::vector<ViscosityPoint> Rows;
        FitModel Model;
        FitOptions Options;
        std::string Message;
    } const refusals[] = {
        {fourRows,
         FitModel::CarreauYasuda,
         {},
         "a carreau-yasuda fit of 4 parameters needs more rows than parameters, at 4 distinct "
         "shear rates or more; 4 rows at 4 shear rates given"},
        {three,
         FitModel::Cross,
         {std::nullopt, 150.0, 160.0},
         "a cross fit of 3 parameters needs more rows than parameters, at 3 distinct shear "
         "rates or more; 0 rows at 0 shear rates given within the range"},
        {powerLaw, FitModel::Cross, {}, "the rows do not determine the cross melt's"},
    };
    for (const Refusal& r : refusals) {
        const std::string message = FluidErrorOf([&] { FitMelt(r.Rows, r.Model, r.Options); });
        EXPECT_NE(message.find(r.Message), std::string::npos) << message;
    }
    // A viscosity that rises with temperature is fitted as measured, and warned of.
    const MeltFitResult rising = FitMelt(warmerIsThicker, FitModel::Cross);
    ASSERT_TRUE(rising.ActivationEnergy);
    EXPECT_NEAR(*rising.ActivationEnergy, -45000.0, 1e-3);
    ASSERT_EQ(rising.Warnings.size(), 1U);
    EXPECT_EQ(rising.Warnings[0],
              "the fitted viscosity rises with temperature (activation energy "
              "-45 kJ/mol): check the rows' temperatures");
}

}  // namespace
}  // namespace corvalith
