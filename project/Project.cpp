#include "project/Project.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "project/ProjectBoltsJson.h"
#include "solver/ProblemData.h"

namespace corvalith {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* FormatName = "corvalith-project";

struct ProfileKey {
    const char* Key;
    std::vector<double> SegmentProfiles::*Member;
};
constexpr ProfileKey ProfileKeys[] = {
    {"slit1Length", &SegmentProfiles::Slit1Length},
    {"manifoldRadius", &SegmentProfiles::ManifoldRadius},
    {"lipOpening", &SegmentProfiles::LipOpening},
    {"manifoldPieceLength", &SegmentProfiles::ManifoldPieceLength},
};

struct OptionalKey {
    const char* Key;
    std::optional<double> ProjectDesign::*Member;
};
constexpr OptionalKey DesignNumberKeys[] = {
    {"slit1End", &ProjectDesign::Slit1End},
    {"inletPressure", &ProjectDesign::InletPressure},
    {"radiusMin", &ProjectDesign::RadiusMin},
    {"radiusInlet", &ProjectDesign::RadiusInlet},
};

struct MeltParameterKey {
    const char* Key;
    double ProjectMelt::*Member;
};
constexpr MeltParameterKey CrossKeys[] = {
    {"zeroShearViscosity", &ProjectMelt::ZeroShearViscosity},
    {"criticalStress", &ProjectMelt::CriticalStress},
};
constexpr MeltParameterKey CarreauYasudaKeys[] = {
    {"zeroShearViscosity", &ProjectMelt::ZeroShearViscosity},
    {"infiniteShearViscosity", &ProjectMelt::InfiniteShearViscosity},
    {"relaxationTime", &ProjectMelt::RelaxationTime},
    {"yasudaExponent", &ProjectMelt::YasudaExponent},
};

// The keys a model keeps besides the flow index.
std::span<const MeltParameterKey> ModelKeys(const std::string& model) {
    if (model == "cross") return CrossKeys;
    if (model == "carreau-yasuda") return CarreauYasudaKeys;
    return {};
}

[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
    throw ProjectError(where + ": " + what);
}

// A member of an object, read with the checks every key shares.
class Reader {
public:
    Reader(const Json& object, std::string path, std::set<std::string> known)
        : object_(object), path_(std::move(path)) {
        if (!object_.is_object()) Refuse(path_, "is not an object");
        for (const auto& item : object_.items()) {
            if (!known.contains(item.key())) Refuse(Where(item.key()), "is not a known key");
        }
    }

    std::string Where(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    bool Has(const char* key) const { return object_.contains(key); }
    const Json& At(const char* key) const {
        if (!object_.contains(key)) Refuse(Where(key), "is missing");
        return object_.at(key);
    }
    double Number(const char* key) const {
        const Json& value = At(key);
        if (!value.is_number()) Refuse(Where(key), "is not a number");
        const double number = value.get<double>();
        if (!std::isfinite(number)) Refuse(Where(key), "is not a finite number");
        return number;
    }
    std::optional<double> OptionalNumber(const char* key) const {
        if (!Has(key)) return std::nullopt;
        return Number(key);
    }
    std::string Text(const char* key) const {
        const Json& value = At(key);
        if (!value.is_string()) Refuse(Where(key), "is not a text");
        return value.get<std::string>();
    }
    std::vector<double> Numbers(const char* key) const {
        const Json& value = At(key);
        if (!value.is_array()) Refuse(Where(key), "is not a list of numbers");
        std::vector<double> numbers;
        numbers.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string where = Where(key) + "[" + std::to_string(i) + "]";
            if (!value[i].is_number()) Refuse(where, "is not a number");
            const double number = value[i].get<double>();
            if (!std::isfinite(number)) Refuse(where, "is not a finite number");
            numbers.push_back(number);
        }
        return numbers;
    }

private:
    const Json& object_;
    std::string path_;
};

std::set<std::string> Keys(std::initializer_list<const char*> keys) {
    return {keys.begin(), keys.end()};
}

void ReadDie(const Reader& die, Project& project) {
    for (const auto& [key, member] : ProjectDieKeys) project.*member = die.Number(key);
    const Json& count = die.At("divisionCount");
    if (!count.is_number_integer()) Refuse(die.Where("divisionCount"), "is not a whole number");
    const auto value = count.get<long long>();
    if (value < MinDivisionCount || value > MaxDivisionCount) {
        Refuse(die.Where("divisionCount"), "must lie between " + std::to_string(MinDivisionCount) +
                                               " and " + std::to_string(MaxDivisionCount));
    }
    project.DivisionCount = static_cast<int>(value);
}

void ReadMelt(const Reader& melt, ProjectMelt& result) {
    const std::string source = melt.Text("source");
    if (source == "typed") {
        result.Source = MeltSource::Typed;
    } else if (source == "material") {
        result.Source = MeltSource::Material;
        result.Material = melt.Text("material");
        if (result.Material.empty()) Refuse(melt.Where("material"), "is empty");
    } else {
        Refuse(melt.Where("source"), "must be \"typed\" or \"material\"");
    }
    result.Temperature = melt.OptionalNumber("temperature");
    result.Viscosity = melt.Number("viscosity");
    result.ShearRate = melt.Number("shearRate");
    result.FlowIndex = melt.Number("flowIndex");
    if (melt.Has("model")) result.Model = melt.Text("model");
    if (std::find(std::begin(ProjectMeltModels), std::end(ProjectMeltModels), result.Model) ==
        std::end(ProjectMeltModels)) {
        Refuse(melt.Where("model"), "must be \"power-law\", \"cross\" or \"carreau-yasuda\"");
    }
    for (const auto& [key, member] : ModelKeys(result.Model)) result.*member = melt.Number(key);
}

void ReadDesign(const Reader& design, ProjectDesign& result) {
    if (design.Has("manifold")) result.Manifold = design.Text("manifold");
    if (result.Manifold != "taper" && result.Manifold != "constant-shear") {
        Refuse(design.Where("manifold"), "must be \"taper\" or \"constant-shear\"");
    }
    if (design.Has("path")) result.Path = design.Text("path");
    if (result.Path != "straight" && result.Path != "inclined") {
        Refuse(design.Where("path"), "must be \"straight\" or \"inclined\"");
    }
    for (const auto& [key, member] : DesignNumberKeys) result.*member = design.OptionalNumber(key);
}

void ReadZones(const Reader& zones, ProjectZones& result) {
    result.Edges = zones.Numbers("edges");
    result.SetPoints = zones.Numbers("setPoints");
}

void ReadThermal(const Reader& thermal, ProjectThermal& result) {
    if (thermal.Has("on")) {
        if (!thermal.At("on").is_boolean()) Refuse(thermal.Where("on"), "must be true or false");
        result.On = thermal.At("on").get<bool>();
    }
    result.Walls = thermal.Text("walls");
    if (result.Walls != "uniform" && result.Walls != "adiabatic" && result.Walls != "zones")
        Refuse(thermal.Where("walls"), "must be \"uniform\", \"adiabatic\" or \"zones\"");
    if (thermal.Has("wallTemperature")) result.WallTemperature = thermal.Number("wallTemperature");
    for (const auto& [key, member] : {std::pair{"manifoldZones", &ProjectThermal::Manifold},
                                      {"lipZones", &ProjectThermal::Lip}}) {
        if (thermal.Has(key))
            ReadZones(Reader(thermal.At(key), thermal.Where(key), Keys({"edges", "setPoints"})),
                      result.*member);
    }
    result.Density = thermal.Number("density");
    result.HeatCapacity = thermal.Number("heatCapacity");
    result.Conductivity = thermal.Number("conductivity");
}

void CheckSetPoint(double value, const std::string& where) {
    if (!(value >= -50.0 && value <= 500.0)) Refuse(where, "must lie in [-50, 500] \u00b0C");
}

void CheckZones(const ProjectZones& zones, const std::string& where) {
    if (zones.SetPoints.empty()) Refuse(where + ".setPoints", "has no zone");
    if (zones.Edges.size() != zones.SetPoints.size() + 1)
        Refuse(where + ".edges", "must hold one edge more than there are set points");
    for (std::size_t i = 0; i < zones.SetPoints.size(); ++i) {
        CheckSetPoint(zones.SetPoints[i], where + ".setPoints[" + std::to_string(i) + "]");
        if (!(zones.Edges[i + 1] > zones.Edges[i]))
            Refuse(where + ".edges[" + std::to_string(i + 1) + "]",
                   "must be greater than the edge before it");
    }
}

void CheckThermal(const ProjectThermal& thermal) {
    CheckSetPoint(thermal.WallTemperature, "thermal.wallTemperature");
    if (thermal.Walls == "zones") {
        CheckZones(thermal.Manifold, "thermal.manifoldZones");
        CheckZones(thermal.Lip, "thermal.lipZones");
    }
    const auto within = [](double value, double low, double high, const char* where,
                           const char* range) {
        if (!(value >= low && value <= high)) Refuse(where, std::string("must lie in ") + range);
    };
    within(thermal.Density, 1.0, 1e5, "thermal.density", "[1, 1e5] kg/m3");
    within(thermal.HeatCapacity, 1.0, 1e5, "thermal.heatCapacity", "[1, 1e5] J/(kg.K)");
    within(thermal.Conductivity, 1e-4, 1e3, "thermal.conductivity", "[1e-4, 1e3] W/(m.K)");
}

void RequirePositive(double value, const std::string& where) {
    if (!(value > 0.0)) Refuse(where, "must be greater than zero");
}

}  // namespace

std::string ProjectToJson(const Project& project) {
    Json die;
    for (const auto& [key, member] : ProjectDieKeys) die[key] = project.*member;
    die["divisionCount"] = project.DivisionCount;

    Json melt;
    melt["source"] = project.Melt.Source == MeltSource::Material ? "material" : "typed";
    if (project.Melt.Source == MeltSource::Material) melt["material"] = project.Melt.Material;
    if (project.Melt.Temperature) melt["temperature"] = *project.Melt.Temperature;
    melt["viscosity"] = project.Melt.Viscosity;
    melt["shearRate"] = project.Melt.ShearRate;
    melt["flowIndex"] = project.Melt.FlowIndex;
    const bool powerLaw = project.Melt.Model == "power-law";
    if (!powerLaw) melt["model"] = project.Melt.Model;
    for (const auto& [key, member] : ModelKeys(project.Melt.Model))
        melt[key] = project.Melt.*member;

    Json design;
    design["manifold"] = project.Design.Manifold;
    design["path"] = project.Design.Path;
    for (const auto& [key, member] : DesignNumberKeys) {
        if (project.Design.*member) design[key] = *(project.Design.*member);
    }

    Json root;
    root["format"] = FormatName;
    root["version"] = project.Thermal ? ProjectThermalVersion
                      : project.Bolts ? ProjectBoltsVersion
                      : powerLaw      ? 1
                                      : 2;
    root["die"] = std::move(die);
    Json profiles = Json::object();
    for (const auto& [key, member] : ProfileKeys) {
        if (!(project.Profiles.*member).empty()) profiles[key] = project.Profiles.*member;
    }
    if (!profiles.empty()) root["profiles"] = std::move(profiles);
    root["melt"] = std::move(melt);
    root["operation"] = Json{{"flowRate", project.FlowRate}};
    root["design"] = std::move(design);
    if (const auto& t = project.Thermal) {
        Json thermal;
        if (!t->On) thermal["on"] = false;
        thermal["walls"] = t->Walls;
        thermal["wallTemperature"] = t->WallTemperature;
        for (const auto& [key, zones] :
             {std::pair{"manifoldZones", &t->Manifold}, std::pair{"lipZones", &t->Lip}}) {
            if (!zones->SetPoints.empty())
                thermal[key] = Json{{"edges", zones->Edges}, {"setPoints", zones->SetPoints}};
        }
        thermal["density"] = t->Density;
        thermal["heatCapacity"] = t->HeatCapacity;
        thermal["conductivity"] = t->Conductivity;
        root["thermal"] = std::move(thermal);
    }
    if (project.Bolts) root["bolts"] = ProjectBoltsToJson(*project.Bolts);
    return root.dump(2) + "\n";
}

Project ProjectFromJson(std::string_view text) {
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // The library's message names the line and column already.
        std::string what = error.what();
        const auto colon = what.find("parse error");
        throw ProjectError("not a JSON file: " +
                           (colon == std::string::npos ? what : what.substr(colon)));
    } catch (const Json::out_of_range& error) {
        // A number too large for a double, such as 1E430.
        throw ProjectError(std::string("not a usable JSON file: ") + error.what());
    }
    const Reader top(root, "",
                     Keys({"format", "version", "die", "profiles", "melt", "operation", "design",
                           "thermal", "bolts"}));
    if (top.Text("format") != FormatName) Refuse("format", "is not \"corvalith-project\"");
    const Json& version = top.At("version");
    if (!version.is_number_integer()) Refuse("version", "is not a whole number");
    if (version.get<long long>() < 1 || version.get<long long>() > ProjectFormatVersion) {
        Refuse("version", std::to_string(version.get<long long>()) +
                              " is not a version this program reads (1 to " +
                              std::to_string(ProjectFormatVersion) + ")");
    }

    Project project;
    std::set<std::string> dieKeys = Keys({"divisionCount"});
    for (const auto& entry : ProjectDieKeys) dieKeys.insert(entry.Key);
    ReadDie(Reader(top.At("die"), "die", dieKeys), project);
    if (top.Has("profiles")) {
        const Reader profiles(
            top.At("profiles"), "profiles",
            Keys({"slit1Length", "manifoldRadius", "lipOpening", "manifoldPieceLength"}));
        for (const auto& [key, member] : ProfileKeys) {
            if (profiles.Has(key)) project.Profiles.*member = profiles.Numbers(key);
        }
    }
    ReadMelt(Reader(top.At("melt"), "melt",
                    Keys({"source", "material", "temperature", "viscosity", "shearRate",
                          "flowIndex", "model", "zeroShearViscosity", "criticalStress",
                          "infiniteShearViscosity", "relaxationTime", "yasudaExponent"})),
             project.Melt);
    project.FlowRate =
        Reader(top.At("operation"), "operation", Keys({"flowRate"})).Number("flowRate");
    if (top.Has("design")) {
        std::set<std::string> designKeys = Keys({"manifold", "path"});
        for (const auto& entry : DesignNumberKeys) designKeys.insert(entry.Key);
        ReadDesign(Reader(top.At("design"), "design", designKeys), project.Design);
    }
    if (top.Has("thermal")) {
        if (version.get<long long>() < ProjectThermalVersion)
            Refuse("thermal",
                   "needs a project of version " + std::to_string(ProjectThermalVersion));
        ReadThermal(Reader(top.At("thermal"), "thermal",
                           Keys({"on", "walls", "wallTemperature", "manifoldZones", "lipZones", "density",
                                 "heatCapacity", "conductivity"})),
                    project.Thermal.emplace());
    }
    if (top.Has("bolts")) {
        // A program that reads only version 2 must refuse such a file.
        if (version.get<long long>() < ProjectBoltsVersion)
            Refuse("bolts", "needs version " + std::to_string(ProjectBoltsVersion) + " or later");
        project.Bolts = ProjectBoltsFromJson(top.At("bolts"));
    }
    CheckProject(project);
    return project;
}

void CheckProject(const Project& project) {
    for (const auto& [key, member] : ProjectDieKeys)
        RequirePositive(project.*member, std::string("die.") + key);
    if (project.DivisionCount < MinDivisionCount || project.DivisionCount > MaxDivisionCount) {
        Refuse("die.divisionCount", "must lie between " + std::to_string(MinDivisionCount) +
                                        " and " + std::to_string(MaxDivisionCount));
    }
    const auto segments = static_cast<std::size_t>(project.DivisionCount);
    for (const auto& [key, member] : ProfileKeys) {
        const auto& profile = project.Profiles.*member;
        if (profile.empty()) continue;
        const std::string where = std::string("profiles.") + key;
        if (profile.size() != segments) {
            Refuse(where, "has " + std::to_string(profile.size()) + " values for " +
                              std::to_string(segments) + " segments");
        }
        for (std::size_t i = 0; i < profile.size(); ++i) {
            RequirePositive(profile[i], where + "[" + std::to_string(i) + "]");
        }
    }
    RequirePositive(project.FlowRate, "operation.flowRate");
    if (project.Thermal) CheckThermal(*project.Thermal);
    RequirePositive(project.Melt.Viscosity, "melt.viscosity");
    RequirePositive(project.Melt.ShearRate, "melt.shearRate");
    if (const auto melt = GeneralizedMeltOf(project.Melt)) {
        const std::string problem = MeltProblem(*melt);
        if (!problem.empty()) Refuse("melt", problem);
    } else if (!(project.Melt.FlowIndex > 0.0 && project.Melt.FlowIndex <= 1.5)) {
        Refuse("melt.flowIndex", "must lie in (0, 1.5]");
    }
    for (const auto& [key, member] : DesignNumberKeys) {
        if (project.Design.*member) {
            RequirePositive(*(project.Design.*member), std::string("design.") + key);
        }
    }
    if (project.Bolts) CheckProjectBolts(*project.Bolts);
}

namespace {

// Least-squares line through (x_i, y_i); its values at 0 and at `length`.
std::pair<double, double> NearestLine(const std::vector<double>& y, double length) {
    const auto n = static_cast<double>(y.size());
    const double dx = length / n;
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double x = (static_cast<double>(i) + 0.5) * dx;
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    return {intercept, intercept + slope * length};
}

}  // namespace

Project WithNearestTapers(const Project& project) {
    Project tapers = project;
    if (project.Profiles.Slit1Length.size() > 1) {
        std::tie(tapers.Slit1LengthInlet, tapers.Slit1LengthEnd) =
            NearestLine(project.Profiles.Slit1Length, project.DieLength);
    }
    if (project.Profiles.ManifoldRadius.size() > 1) {
        std::tie(tapers.ManifoldRadiusInlet, tapers.ManifoldRadiusEnd) =
            NearestLine(project.Profiles.ManifoldRadius, project.DieLength);
    }
    tapers.Profiles = {};
    return tapers;
}

bool HasProfiles(const Project& project) {
    return !project.Profiles.Slit1Length.empty() || !project.Profiles.ManifoldRadius.empty() ||
           !project.Profiles.LipOpening.empty() || !project.Profiles.ManifoldPieceLength.empty();
}

std::optional<Melt> GeneralizedMeltOf(const ProjectMelt& melt) {
    if (melt.Model == "cross")
        return CrossMelt{melt.ZeroShearViscosity, melt.CriticalStress, melt.FlowIndex};
    if (melt.Model == "carreau-yasuda") {
        return CarreauYasudaMelt{melt.ZeroShearViscosity, melt.InfiniteShearViscosity,
                                 melt.RelaxationTime, melt.YasudaExponent, melt.FlowIndex};
    }
    return std::nullopt;
}

void SetMeltModel(ProjectMelt& target, const Melt& melt) {
    target.Model = ModelName(melt);
    if (const auto* power = std::get_if<PowerLawFluid>(&melt)) {
        target.Viscosity = power->StandardViscosity;
        target.ShearRate = power->StandardShearRate;
        target.FlowIndex = power->FlowIndex;
    } else if (const auto* cross = std::get_if<CrossMelt>(&melt)) {
        target.ZeroShearViscosity = cross->ZeroShearViscosity;
        target.CriticalStress = cross->CriticalStress;
        target.FlowIndex = cross->FlowIndex;
    } else if (const auto* cy = std::get_if<CarreauYasudaMelt>(&melt)) {
        target.ZeroShearViscosity = cy->ZeroShearViscosity;
        target.InfiniteShearViscosity = cy->InfiniteShearViscosity;
        target.RelaxationTime = cy->RelaxationTime;
        target.YasudaExponent = cy->YasudaExponent;
        target.FlowIndex = cy->FlowIndex;
    }
}

}  // namespace corvalith
