// The melt as each front end chooses it, through the one resolver, and the
// materials and fit-fluid jobs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "fluid/Materials.h"
#include "fluid/Melt.h"
#include "run/MeltChoice.h"
#include "run/RunFitFluid.h"
#include "run/RunMaterials.h"

namespace corvalith {
namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with its content.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "corvalith-melt-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string File(const std::string& name, const std::string& bytes) const {
        const fs::path path = path_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

private:
    fs::path path_;
};

std::string Refusal(const MeltChoice& choice, const MeltKeys& keys) {
    try {
        ResolveMeltChoice(choice, BuiltInMaterials(), '.', keys);
    } catch (const FluidError& e) {
        return e.what();
    }
    return "(taken)";
}

struct FrontEndRefusal {
    const char* Name;
    MeltChoice Choice;
    const MeltKeys* Keys;
    const char* Message;
};

MeltChoice Chosen(const char* name) {
    MeltChoice choice;
    choice.MaterialName = name;
    return choice;
}

MeltChoice With(MeltChoice choice, std::optional<ChoiceNumber> MeltChoice::*number,
                ChoiceNumber value) {
    choice.*number = std::move(value);
    return choice;
}

MeltChoice FromFileAnd(MeltChoice choice) {
    choice.FromFile = true;
    return choice;
}

void PrintTo(const FrontEndRefusal& row, std::ostream* os) { *os << row.Name; }

class MeltRefusals : public testing::TestWithParam<FrontEndRefusal> {};

// The same mistake told in each front end's own spelling of the key.
TEST_P(MeltRefusals, NameTheFrontEndsKey) {
    EXPECT_EQ(Refusal(GetParam().Choice, *GetParam().Keys), GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MeltRefusals,
    testing::Values(
        FrontEndRefusal{
            "cold_typed",
            With(Chosen("ldpe-rao"), &MeltChoice::Temperature, ChoiceNumber::Typed("-300")),
            &CommandLineMeltKeys, "--temperature: must lie above absolute zero (-300 given)"},
        FrontEndRefusal{
            "cold_number",
            With(Chosen("ldpe-rao"), &MeltChoice::Temperature, ChoiceNumber::Of(-300.0)),
            &PythonMeltKeys, "temperature: must lie above absolute zero"},
        FrontEndRefusal{
            "cold_json_number",
            With(Chosen("ldpe-rao"), &MeltChoice::Temperature, ChoiceNumber::Of(-300.0, "-300")),
            &JsonMeltKeys, "temperature: must lie above absolute zero (-300 given)"},
        FrontEndRefusal{"infinite_number_beyond_a_double",
                        With({}, &MeltChoice::Viscosity,
                             ChoiceNumber::Of(std::numeric_limits<double>::infinity())),
                        &PythonMeltKeys, "viscosity: the value lies beyond the range of a double"},
        FrontEndRefusal{"typed_beyond_a_double",
                        With({}, &MeltChoice::ShearRate, ChoiceNumber::Typed("1e400")),
                        &CommandLineMeltKeys,
                        "--shear-rate: the value lies beyond the range of a double (1e400 given)"},
        FrontEndRefusal{"comma_under_a_point",
                        With({}, &MeltChoice::FlowIndex, ChoiceNumber::Typed("0,4")),
                        &CommandLineMeltKeys, "--flow-index: \"0,4\" is not a number"},
        FrontEndRefusal{
            "power_law_value_of_a_model_cli",
            With(Chosen("pmma-rv825"), &MeltChoice::FlowIndex, ChoiceNumber::Typed("0.4")),
            &CommandLineMeltKeys,
            "--flow-index: material \"pmma-rv825\" is a cross melt; change its "
            "parameters in the materials file"},
        FrontEndRefusal{"power_law_value_of_a_model_python",
                        With(Chosen("pmma-rv825"), &MeltChoice::FlowIndex, ChoiceNumber::Of(0.4)),
                        &PythonMeltKeys,
                        "flow_index: \"pmma-rv825\" is a cross melt; give its parameters in the "
                        "melt"},
        FrontEndRefusal{"from_file_and_material", FromFileAnd(Chosen("window")), &PythonMeltKeys,
                        "fluid_from_file: excludes material"},
        FrontEndRefusal{"unknown_material_cli", Chosen("nylon"), &CommandLineMeltKeys,
                        "--material: no material named \"nylon\" (there are: window, ldpe-rao, "
                        "ps-678e, hdpe-sabic, pmma-rv825)"},
        FrontEndRefusal{
            "shift_refused_names_the_temperature",
            With(Chosen("window"), &MeltChoice::Temperature, ChoiceNumber::Typed("200")),
            &CommandLineMeltKeys,
            "--temperature: material \"window\" has no temperature shift: it can "
            "only be used at its own data"},
        FrontEndRefusal{"temperature_without_a_melt",
                        With({}, &MeltChoice::Temperature, ChoiceNumber::Of(200.0)),
                        &PythonMeltKeys, "temperature: needs a material or a melt"}),
    [](const testing::TestParamInfo<FrontEndRefusal>& row) { return std::string(row.param.Name); });

// A shifted power law, typed or given as numbers, resolves to one value.
TEST(ResolveMeltChoice, TypedAndNumberChoicesAgree) {
    MeltChoice typed = Chosen("ldpe-rao");
    typed.Temperature = ChoiceNumber::Typed("210");
    typed.FlowIndex = ChoiceNumber::Typed("0.5");
    MeltChoice numbers = Chosen("ldpe-rao");
    numbers.Temperature = ChoiceNumber::Of(210.0);
    numbers.FlowIndex = ChoiceNumber::Of(0.5);
    const FluidSelection a = ResolveMeltChoice(typed, BuiltInMaterials(), '.', CommandLineMeltKeys);
    const FluidSelection b = ResolveMeltChoice(numbers, BuiltInMaterials(), '.', PythonMeltKeys);
    const Material& ldpe = *FindMaterial(BuiltInMaterials(), "ldpe-rao");
    ASSERT_TRUE(a.Base && b.Base);
    EXPECT_EQ(a.Base->StandardViscosity, FluidOf(ldpe, 210.0).StandardViscosity);
    EXPECT_EQ(a.Base->StandardViscosity, b.Base->StandardViscosity);
    EXPECT_EQ(a.FlowIndex, 0.5);
    EXPECT_EQ(b.FlowIndex, 0.5);
    EXPECT_EQ(a.Temperature, b.Temperature);
    EXPECT_EQ(a.Material, "ldpe-rao");
    // Every front end hands on the material's measured ranges to the warnings.
    EXPECT_EQ(a.ShearRateRange.has_value(), ldpe.ShearRateRange.has_value());
    EXPECT_EQ(b.ShearRateRange.has_value(), ldpe.ShearRateRange.has_value());
}

TEST(ReadMeltEntry, NamesItMeltAndTellsTheReadersProblemsAsTheEntrys) {
    const Material entry = ReadMeltEntry(
        R"({"model": "cross", "zero_shear_viscosity": 5000, "critical_stress": 30000,
            "flow_index": 0.3})");
    EXPECT_EQ(entry.Name, "melt");
    ASSERT_TRUE(entry.Model);
    EXPECT_EQ(std::string(ModelName(*entry.Model)), "cross");
    EXPECT_EQ(std::string(Refusal({false, std::nullopt, "[1]", {}, {}, {}, {}}, PythonMeltKeys)),
              "melt: must be an object of a materials entry's keys");
    // Text that is no JSON gets the reader's own message, told at the entry.
    const std::string broken =
        Refusal({false, std::nullopt, "{\"model\":", {}, {}, {}, {}}, PythonMeltKeys);
    EXPECT_EQ(broken.rfind("melt: ", 0), 0u) << broken;
    EXPECT_EQ(broken.find("melt:1:"), std::string::npos) << broken;
}

TEST(RunMaterials, AFileThatCannotBeUsedLeavesTheBuiltInsListed) {
    const Folder folder;
    const MaterialsOutcome listed = RunMaterials({folder.File("broken.json", "{\"materials\": [")});
    EXPECT_EQ(listed.ExitCode, 1);
    ASSERT_EQ(listed.Messages.size(), 1u);
    EXPECT_EQ(listed.Messages[0].rfind("Materials file not used: ", 0), 0u);
    const auto json = nlohmann::json::parse(listed.Json);
    ASSERT_EQ(json.size(), BuiltInMaterials().size());
    std::string lines;
    for (std::size_t k = 0; k < json.size(); ++k) {
        EXPECT_EQ(json[k]["name"], BuiltInMaterials()[k].Name);
        lines += MaterialLine(BuiltInMaterials()[k]) + '\n';
    }
    EXPECT_EQ(listed.Text, lines);
}

// Rows of eta = K * (rate / 10)^(n - 1), from the formula.
std::string PowerLawRows(double k, double n) {
    std::string csv = "shear rate,viscosity\n";
    for (const double rate : {1.0, 10.0, 100.0, 1000.0}) {
        char row[64];
        std::snprintf(row, sizeof row, "%.17g,%.17g\n", rate, k * std::pow(rate / 10.0, n - 1.0));
        csv += row;
    }
    return csv;
}

TEST(RunFitFluid, RecoversAnExactPowerLawAndDrawsOnlyWhenAsked) {
    const Folder folder;
    FitFluidJob job;
    job.File = folder.File("curve.csv", PowerLawRows(1500.0, 0.4));
    job.ShearRate = ChoiceNumber::Of(10.0);
    const FitFluidOutcome fit = RunFitFluid(job, PythonFitKeys);
    ASSERT_EQ(fit.ExitCode, 0) << (fit.Messages.empty() ? "" : fit.Messages[0]);
    ASSERT_TRUE(fit.Entry);
    EXPECT_EQ(fit.Entry->Name, "curve");
    EXPECT_NEAR(fit.Entry->Fluid.StandardViscosity, 1500.0, 1500.0 * 1e-12);
    EXPECT_NEAR(fit.Entry->Fluid.FlowIndex, 0.4, 1e-12);
    EXPECT_EQ(fit.Entry->Fluid.StandardShearRate, 10.0);
    EXPECT_NE(fit.Text.find("Materials entry:\n" + fit.EntryJson + "\n"), std::string::npos);
    EXPECT_TRUE(fit.FigureJson.empty());
    job.Figure = true;
    const auto figure = nlohmann::json::parse(RunFitFluid(job).FigureJson);
    EXPECT_EQ(figure["format"], "corvalith-fit");
    EXPECT_EQ(figure["curves"][0]["rows"].size(), 4u);
}

struct FitRefusal {
    const char* Name;
    const char* Model;
    std::optional<ChoiceNumber> ShearRate;
    const char* Range;
    const FitKeys* Keys;
    const char* Message;
};

void PrintTo(const FitRefusal& row, std::ostream* os) { *os << row.Name; }

class FitRefusals : public testing::TestWithParam<FitRefusal> {};

TEST_P(FitRefusals, NameTheFrontEndsKeyAndGiveNoEntry) {
    const Folder folder;
    FitFluidJob job;
    job.File = folder.File("curve.csv", PowerLawRows(1500.0, 0.4));
    job.Model = GetParam().Model;
    job.ShearRate = GetParam().ShearRate;
    job.Range = GetParam().Range;
    const FitFluidOutcome fit = RunFitFluid(job, *GetParam().Keys);
    EXPECT_EQ(fit.ExitCode, 1);
    EXPECT_EQ(fit.Messages, std::vector<std::string>{GetParam().Message});
    EXPECT_TRUE(fit.Text.empty());
    EXPECT_FALSE(fit.Entry);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FitRefusals,
    testing::Values(FitRefusal{"unknown_model", "ellis", std::nullopt, "", &PythonFitKeys,
                               "model: \"ellis\" must be power-law, cross or carreau-yasuda"},
                    FitRefusal{"standard_rate_of_a_cross_fit", "cross", ChoiceNumber::Typed("10"),
                               "", &CommandLineFitKeys,
                               "--shear-rate: only a power law has a standard shear rate"},
                    FitRefusal{"rate_beyond_a_double", "", ChoiceNumber::Of(HUGE_VAL), "",
                               &PythonFitKeys,
                               "shear_rate: the value lies beyond the range of a double"},
                    FitRefusal{"range_upside_down", "", std::nullopt, "20:5", &PythonFitKeys,
                               "range: LOW must not exceed HIGH (20:5 given)"}),
    [](const testing::TestParamInfo<FitRefusal>& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace corvalith
