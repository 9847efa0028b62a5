// Project files, the workbench's evaluation of a project, and sweeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <string>

#include "fluid/ElementLaws.h"
#include "meltnetwork/WallShearRates.h"
#include "project/Evaluation.h"
#include "project/Project.h"
#include "project/Sweep.h"
#include "run/RunOutcome.h"
#include "solver/Stages.h"
#include "solver/TextConversion.h"

namespace corvalith {
namespace {

// The tapers of a project as per-segment values, as the discretisation
// computes them.
SegmentProfiles TaperProfiles(const Project& project) {
    ProblemData pd;
    ReadInputFields(ProjectFieldTexts(project), 1, '.', pd);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    SegmentProfiles profiles;
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        profiles.Slit1Length.push_back(pd.Slit1Length[i]);
        profiles.ManifoldRadius.push_back(pd.ManifoldRadius[i]);
    }
    return profiles;
}

Project FullProject() {
    Project project;
    project.DivisionCount = 10;
    project.FlowRate = 12.5;
    project.Melt.Source = MeltSource::Material;
    project.Melt.Material = "LDPE";
    project.Melt.Temperature = 230.0;
    project.Melt.FlowIndex = 0.35;
    project.Profiles = TaperProfiles(project);
    project.Profiles.Slit1Length[3] = 1.0 / 3.0;
    project.Design.Manifold = "constant-shear";
    project.Design.Path = "inclined";
    project.Design.Slit1End = 3.0;
    project.Design.RadiusMin = 0.3;
    return project;
}

Project CrossProject() {
    Project project;
    project.Melt.Model = "cross";
    project.Melt.ZeroShearViscosity = 4200.5;
    project.Melt.CriticalStress = 27000.0;
    project.Melt.FlowIndex = 0.31;
    return project;
}

Project ThermalProject() {
    Project project = FullProject();
    ProjectThermal& t = project.Thermal.emplace();
    t.Walls = "zones";
    t.WallTemperature = 215.5;
    t.Manifold = {{0.0, 120.0, 325.0}, {222.0, 218.5}};
    t.Lip = {{0.0, 325.0}, {221.0}};
    t.Density = 750.0;
    return project;
}

// Die temperatures and bolt settings in one project, both version 3 keys.
Project ThermalAndBoltsProject() {
    Project project = ThermalProject();
    ProjectBolts& bolts = project.Bolts.emplace();
    bolts.PitchMm = 30.0;
    bolts.Neighbour = {0.3, 0.1};
    bolts.MeasuredFile = "scan.csv";
    bolts.Measured = {{10.0, 101.5}, {300.0, 98.25}};
    return project;
}

Project CarreauYasudaProject() {
    Project project = FullProject();
    project.Melt.Model = "carreau-yasuda";
    project.Melt.InfiniteShearViscosity = 0.25;
    project.Melt.RelaxationTime = 0.07;
    project.Melt.YasudaExponent = 0.6;
    return project;
}

TEST(ProjectFileTest, WrittenProjectsReadBackUnchanged) {
    for (const Project& project : {Project{}, FullProject(), CrossProject(), CarreauYasudaProject(),
                                   ThermalProject(), ThermalAndBoltsProject()}) {
        const std::string text = ProjectToJson(project);
        EXPECT_EQ(ProjectFromJson(text), project);
        EXPECT_EQ(ProjectToJson(ProjectFromJson(text)), text);
    }
}

// A power-law project is written as before, so that older programs read
// it; another model is a later version they refuse.
TEST(ProjectFileTest, OnlyOtherMeltModelsAreWrittenAsTheLaterVersion) {
    using Json = nlohmann::json;
    const Json power = Json::parse(ProjectToJson(Project{}));
    EXPECT_EQ(power["version"], 1);
    EXPECT_FALSE(power["melt"].contains("model"));
    const Json cross = Json::parse(ProjectToJson(CrossProject()));
    EXPECT_EQ(cross["version"], 2);
    EXPECT_EQ(cross["melt"]["model"], "cross");
    EXPECT_EQ(cross["melt"]["criticalStress"], 27000.0);
    EXPECT_FALSE(cross["melt"].contains("relaxationTime"));
    const Json thermal = Json::parse(ProjectToJson(ThermalProject()));
    EXPECT_EQ(thermal["version"], 3);
    EXPECT_EQ(thermal["thermal"]["manifoldZones"]["setPoints"][1], 218.5);
}

// The workbench hands its numbers to the calculation as field texts: the
// shortest text of a double must read back to that double through the
// calculation's own conversion.
TEST(ProjectFileTest, FieldTextsReadBackToTheSameNumbers) {
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> exponent(-6.0, 6.0);
    for (int k = 0; k < 20000; ++k) {
        Project project;
        project.DieLength = std::pow(10.0, exponent(random));
        project.Melt.Viscosity = std::pow(10.0, exponent(random));
        const FieldTexts texts = ProjectFieldTexts(project);
        ASSERT_EQ(TextToReal(texts[0], '.'), project.DieLength) << texts[0];
        ASSERT_EQ(TextToReal(texts[13], '.'), project.Melt.Viscosity) << texts[13];
    }
}

TEST(ProjectFileTest, UnusableFilesAreRefusedNamingThePlace) {
    using Json = nlohmann::json;
    const Json valid = Json::parse(ProjectToJson(Project{}));
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"later version", [](Json& j) { j["version"] = 4; }, "version: 4 is not a version"},
        {"temperatures in an older version",
         [](Json& j) { j["thermal"] = Json::parse(ProjectToJson(ThermalProject()))["thermal"]; },
         "thermal: needs a project of version 3"},
        {"zones that do not ascend",
         [](Json& j) {
             j["version"] = 3;
             j["thermal"] = Json::parse(ProjectToJson(ThermalProject()))["thermal"];
             j["thermal"]["manifoldZones"]["edges"][1] = 400.0;
         },
         "thermal.manifoldZones.edges[2]: must be greater"},
        {"set point out of range",
         [](Json& j) {
             j["version"] = 3;
             j["thermal"] = Json::parse(ProjectToJson(ThermalProject()))["thermal"];
             j["thermal"]["lipZones"]["setPoints"][0] = 900.0;
         },
         "thermal.lipZones.setPoints[0]: must lie in [-50, 500]"},
        {"unknown wall mode",
         [](Json& j) {
             j["version"] = 3;
             j["thermal"] = Json::parse(ProjectToJson(ThermalProject()))["thermal"];
             j["thermal"]["walls"] = "warm";
         },
         "thermal.walls: must be"},
        {"unknown melt model", [](Json& j) { j["melt"]["model"] = "bingham"; },
         "melt.model: must be"},
        {"cross without its stress",
         [](Json& j) {
             j["melt"]["model"] = "cross";
             j["melt"]["zeroShearViscosity"] = 3000.0;
         },
         "melt.criticalStress: is missing"},
        {"cross with a negative stress",
         [](Json& j) {
             j["melt"]["model"] = "cross";
             j["melt"]["zeroShearViscosity"] = 3000.0;
             j["melt"]["criticalStress"] = -1.0;
         },
         "melt: \"critical_stress\" must be"},
        {"other format", [](Json& j) { j["format"] = "x"; }, "format: is not"},
        {"missing die value", [](Json& j) { j["die"].erase("lipLength"); },
         "die.lipLength: is missing"},
        {"text for a number", [](Json& j) { j["die"]["dieLength"] = "32.5"; },
         "die.dieLength: is not a number"},
        {"zero length", [](Json& j) { j["die"]["slit1Height"] = 0; },
         "die.slit1Height: must be greater than zero"},
        {"too many segments", [](Json& j) { j["die"]["divisionCount"] = 101; },
         "die.divisionCount: must lie between 10 and 100"},
        {"fractional segments", [](Json& j) { j["die"]["divisionCount"] = 20.5; },
         "die.divisionCount: is not a whole number"},
        {"short profile",
         [](Json& j) {
             j["profiles"]["slit1Length"] = {3.0, 4.0};
         },
         "profiles.slit1Length: has 2 values for 20 segments"},
        {"negative profile value",
         [](Json& j) {
             j["profiles"]["manifoldRadius"] = std::vector<double>(20, 1.0);
             j["profiles"]["manifoldRadius"][7] = -1.0;
         },
         "profiles.manifoldRadius[7]: must be greater than zero"},
        {"flow index above 1.5", [](Json& j) { j["melt"]["flowIndex"] = 1.6; },
         "melt.flowIndex: must lie in (0, 1.5]"},
        {"unknown melt source", [](Json& j) { j["melt"]["source"] = "guess"; },
         "melt.source: must be"},
        {"unknown key", [](Json& j) { j["operation"]["speed"] = 1; },
         "operation.speed: is not a known key"},
        {"unknown manifold rule", [](Json& j) { j["design"]["manifold"] = "round"; },
         "design.manifold: must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json changed = valid;
        c.change(changed);
        try {
            ProjectFromJson(changed.dump());
            ADD_FAILURE() << "accepted";
        } catch (const ProjectError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    try {
        ProjectFromJson("{\n  \"format\": \"corvalith-project\",\n  \"version\": 1,\n  \"die\": {");
        ADD_FAILURE() << "accepted a truncated file";
    } catch (const ProjectError& error) {
        EXPECT_NE(std::string(error.what()).find("line 4"), std::string::npos) << error.what();
    }
}

TEST(EvaluationTest, StraightTapersAreTheWindowsCalculation) {
    Evaluation evaluation;
    Evaluate(Project{}, evaluation);
    ASSERT_TRUE(evaluation.Finished()) << evaluation.Problem;
    // The classic report's figures of the default die.
    EXPECT_NEAR(1.0 - evaluation.Before.DeviationRms, 0.9616, 5e-5);
    ASSERT_TRUE(evaluation.ConvergedSettled);
    double largest = 0.0;
    for (std::size_t i = 1; i <= 20; ++i) {
        largest = std::max(largest, std::fabs(evaluation.Converged.FlowDeviation[i]));
    }
    EXPECT_NEAR(largest, 0.067, 5e-4);
}

// Profiles equal to the tapers take the other path (forward network and its
// adjustment) and must land on the same numbers.
TEST(EvaluationTest, ProfilesOfTheTapersGiveTheSameResults) {
    for (const int segments : {20, 100}) {
        SCOPED_TRACE(segments);
        Project tapers;
        tapers.DivisionCount = segments;
        Project profiled = tapers;
        profiled.Profiles = TaperProfiles(tapers);
        Evaluation a;
        Evaluation b;
        Evaluate(tapers, a);
        Evaluate(profiled, b);
        ASSERT_TRUE(a.Finished() && b.Finished());
        EXPECT_EQ(a.AdjustmentPasses, b.AdjustmentPasses);
        EXPECT_EQ(a.Before.DeviationRms, b.Before.DeviationRms);
        for (std::size_t i = 1; i <= static_cast<std::size_t>(segments); ++i) {
            EXPECT_EQ(a.After.LipOpening[i], b.After.LipOpening[i]);
            EXPECT_EQ(a.After.RetentionTime[i], b.After.RetentionTime[i]);
            EXPECT_EQ(a.Converged.FlowDeviation[i], b.Converged.FlowDeviation[i]);
        }
    }
}

// A power-law die's flow split does not depend on the flow rate or the
// viscosity level; only its pressures scale (by 2^n and 2 for a doubling).
TEST(EvaluationTest, ConvergedSplitIsFreeOfFlowRateAndViscosityLevel) {
    Project base;
    Evaluation reference;
    Evaluate(base, reference);
    const double n = base.Melt.FlowIndex;
    struct Case {
        const char* name;
        double Project::*member;
        double ProjectMelt::*meltMember;
        double pressureScale;
    };
    for (const Case& c : {Case{"flow rate", &Project::FlowRate, nullptr, std::pow(2.0, n)},
                          Case{"viscosity", nullptr, &ProjectMelt::Viscosity, 2.0}}) {
        SCOPED_TRACE(c.name);
        Project doubled = base;
        if (c.member != nullptr) doubled.*(c.member) *= 2.0;
        if (c.meltMember != nullptr) doubled.Melt.*(c.meltMember) *= 2.0;
        Evaluation evaluation;
        Evaluate(doubled, evaluation);
        ASSERT_TRUE(evaluation.ConvergedSettled);
        for (std::size_t i = 1; i <= 20; ++i) {
            EXPECT_NEAR(evaluation.Converged.FlowDeviation[i], reference.Converged.FlowDeviation[i],
                        1e-8);
        }
        EXPECT_NEAR(evaluation.After.InletPressure / reference.After.InletPressure, c.pressureScale,
                    1e-3 * c.pressureScale);
    }
}

// Melts that are Newtonian at the die's rates go through the melt network
// and must land on the converged power-law network of n = 1: a Cross melt
// of n = 1 has eta = eta0 / 2 at every rate, a Carreau-Yasuda melt of
// vanishing relaxation time eta0. Their wall shear rates, and the power
// law's, are then the Newtonian 6 q / (w h^2) and 4 Q / (pi R^3).
TEST(EvaluationTest, NewtonianLimitsOfOtherMeltsAreTheNewtonianDie) {
    Project newtonian;
    newtonian.Melt.Viscosity = 1000.0;
    newtonian.Melt.FlowIndex = 1.0;
    Evaluation reference;
    Evaluate(newtonian, reference);
    ASSERT_TRUE(reference.ConvergedSettled);

    Project cross;
    cross.Melt.Model = "cross";
    cross.Melt.ZeroShearViscosity = 2000.0;
    cross.Melt.CriticalStress = 5000.0;
    cross.Melt.FlowIndex = 1.0;
    Project carreau;
    carreau.Melt.Model = "carreau-yasuda";
    carreau.Melt.ZeroShearViscosity = 1000.0;
    carreau.Melt.RelaxationTime = 1e-12;
    carreau.Melt.FlowIndex = 0.4;
    for (const Project& project : {newtonian, cross, carreau}) {
        SCOPED_TRACE(project.Melt.Model);
        Evaluation evaluation;
        Evaluate(project, evaluation);
        ASSERT_TRUE(evaluation.Finished()) << evaluation.Problem;
        ASSERT_TRUE(evaluation.ConvergedSettled);
        for (std::size_t i = 1; i <= 20; ++i) {
            EXPECT_NEAR(evaluation.Converged.FlowDeviation[i], reference.Converged.FlowDeviation[i],
                        1e-9);
            EXPECT_LE(std::fabs(evaluation.After.FlowDeviation[i]), 0.01);
        }

        const ProblemData& pd = evaluation.After;
        double lowest = 1e300;
        double highest = 0.0;
        const auto take = [&](double rate) {
            lowest = std::min(lowest, rate);
            highest = std::max(highest, rate);
        };
        double downstream = 0.0;
        for (std::size_t i = 20; i >= 1; --i) {
            const double q = pd.SegmentFlow[i];
            const double radius = pd.ManifoldRadius[i];
            take(4.0 * (downstream + 0.5 * q) / (std::numbers::pi * radius * radius * radius));
            downstream += q;
            for (const double h : {pd.Slit1Height, pd.Slit2Height, pd.LipOpening[i]})
                take(6.0 * q / (pd.SegmentWidth * h * h));
        }
        ASSERT_TRUE(evaluation.WallShearRates);
        EXPECT_NEAR(evaluation.WallShearRates->Low / lowest, 1.0, 1e-9);
        EXPECT_NEAR(evaluation.WallShearRates->High / highest, 1.0, 1e-9);
    }
}

// One span of wall shear rates for every front end: the workbench's
// evaluation states to the last bit what the command line's run states.
TEST(EvaluationTest, WallShearRatesAreTheCommandLines) {
    struct Case {
        const char* Name;
        std::optional<Melt> Law;
        std::optional<GeneralizedMelt> Entry;  // as a materials entry gives it
    };
    const CrossMelt cross{5000.0, 30000.0, 0.3};
    const CarreauYasudaMelt carreau{8000.0, 0.0, 0.2, 2.0, 0.35};
    const Case cases[] = {
        {"power law", std::nullopt, std::nullopt},
        {"cross", cross, cross},
        {"carreau-yasuda", carreau, carreau},
    };
    for (const Case& c : cases) {
        Project project;
        if (c.Law) SetMeltModel(project.Melt, *c.Law);
        Evaluation evaluation;
        Evaluate(project, evaluation);
        ASSERT_TRUE(evaluation.Finished()) << c.Name << ": " << evaluation.Problem;
        RunOptions options;
        options.Fluid.Model = c.Law;
        options.Fluid.Entry = c.Entry;
        const RunOutcome run = CalculateDataText(std::nullopt, '.', options);
        ASSERT_TRUE(run.Record.WallShearRates) << c.Name;
        ASSERT_TRUE(evaluation.WallShearRates) << c.Name;
        EXPECT_EQ(evaluation.WallShearRates->Low, run.Record.WallShearRates->Low) << c.Name;
        EXPECT_EQ(evaluation.WallShearRates->High, run.Record.WallShearRates->High) << c.Name;
    }
}

// The span searches only the elements at the ends of the Newtonian rates'
// order; it equals, to the bit, the span over every element of the die.
TEST(EvaluationTest, WallShearRateSpanIsThatOfEveryElement) {
    const Melt melts[] = {
        CrossMelt{5000.0, 30000.0, 0.3},
        CrossMelt{800.0, 1e7, 0.5},
        CrossMelt{2e4, 100.0, 0.2},
        CarreauYasudaMelt{8000.0, 0.0, 0.2, 2.0, 0.35},
        CarreauYasudaMelt{3000.0, 5.0, 2.0, 0.6, 0.45},
    };
    for (const int divisions : {20, 100}) {
        for (const Melt& melt : melts) {
            Project project;
            project.DivisionCount = divisions;
            SetMeltModel(project.Melt, melt);
            Evaluation evaluation;
            Evaluate(project, evaluation);
            ASSERT_TRUE(evaluation.Finished()) << evaluation.Problem;
            const ProblemData& pd = evaluation.After;
            double low = 1e300;
            double high = 0.0;
            const auto take = [&](double rate) {
                low = std::min(low, rate);
                high = std::max(high, rate);
            };
            for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
                take(ShearRateAt(
                    melt, TubeWallStress(melt, pd.ManifoldRadius[i] * 0.01, pd.MidFlow[i] * 1e-6)));
                for (const double gap : {pd.Slit1Height, pd.Slit2Height, pd.LipOpening[i]}) {
                    const double perWidth = pd.SegmentFlow[i] / pd.SegmentWidth;
                    take(ShearRateAt(melt,
                                     SlitWallStress(melt, gap * 0.01, perWidth * 0.01 * 0.01)));
                }
            }
            const auto span = WallShearRateSpan(pd, &melt);
            ASSERT_TRUE(span);
            EXPECT_EQ(span->Low, low) << MeltParameters(melt) << ", " << divisions;
            EXPECT_EQ(span->High, high) << MeltParameters(melt) << ", " << divisions;
        }
    }
}

TEST(EvaluationTest, NearestTapersOfStraightProfilesAreTheTapers) {
    Project project;
    project.Profiles = TaperProfiles(project);
    const Project tapers = WithNearestTapers(project);
    EXPECT_FALSE(HasProfiles(tapers));
    EXPECT_NEAR(tapers.Slit1LengthInlet, 8.0, 1e-12);
    EXPECT_NEAR(tapers.Slit1LengthEnd, 3.0, 1e-12);
    EXPECT_NEAR(tapers.ManifoldRadiusInlet, 2.0, 1e-12);
    EXPECT_NEAR(tapers.ManifoldRadiusEnd, 1.0, 1e-12);
}

TEST(SweepTest, EachPointIsTheSeparateCalculation) {
    const Project project;
    const auto values = SweepValues(0.3, 0.9, 4);
    ASSERT_EQ(values, (std::vector<double>{0.3, 0.5, 0.7, 0.9}));
    const auto points = RunSweep(project, SweepInput::FlowIndex, values);
    ASSERT_EQ(points.size(), values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        Project single = project;
        single.Melt.FlowIndex = values[k];
        Evaluation evaluation;
        Evaluate(single, evaluation);
        const SweepPoint expected = SweepPointOf(values[k], evaluation);
        EXPECT_EQ(points[k].Uniformity, expected.Uniformity);
        EXPECT_EQ(points[k].LargestLipChange, expected.LargestLipChange);
        EXPECT_EQ(points[k].InletPressure, expected.InletPressure);
        EXPECT_EQ(points[k].LongestRetention, expected.LongestRetention);
    }
    const std::string csv = SweepCsv(SweepInput::FlowIndex, points);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "flowIndex,uniformity,largestLipChangeCm,inletPressureMPa,longestRetentionS,problem");
}

TEST(SweepTest, StoppedSweepKeepsItsPointsAndRefusedValuesSayWhy) {
    int calls = 0;
    const auto points = RunSweep(Project{}, SweepInput::FlowRate, SweepValues(1.0, 10.0, 10),
                                 [&calls](int) { return ++calls < 3; });
    EXPECT_EQ(points.size(), 3u);
    const auto refused = RunSweep(Project{}, SweepInput::DieLength, {-1.0});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].Problem.find("die.dieLength"), std::string::npos);
    EXPECT_NE(SweepCsv(SweepInput::DieLength, refused).find(",,,,,\"die.dieLength"),
              std::string::npos);
}

}  // namespace
}  // namespace corvalith
