#include "project/Sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "report/Chars.h"

namespace corvalith {

namespace {

double* MemberOf(Project& project, SweepInput input) {
    switch (input) {
        case SweepInput::FlowRate: return &project.FlowRate;
        case SweepInput::FlowIndex: return &project.Melt.FlowIndex;
        case SweepInput::Viscosity: return &project.Melt.Viscosity;
        case SweepInput::ShearRate: return &project.Melt.ShearRate;
        case SweepInput::DieLength: return &project.DieLength;
        case SweepInput::Slit1LengthInlet: return &project.Slit1LengthInlet;
        case SweepInput::Slit1LengthEnd: return &project.Slit1LengthEnd;
        case SweepInput::ManifoldRadiusInlet: return &project.ManifoldRadiusInlet;
        case SweepInput::ManifoldRadiusEnd: return &project.ManifoldRadiusEnd;
        case SweepInput::InitialLipHeight: return &project.InitialLipHeight;
        case SweepInput::Slit1Height: return &project.Slit1Height;
        case SweepInput::Slit2Height: return &project.Slit2Height;
        case SweepInput::ZeroShearViscosity: return &project.Melt.ZeroShearViscosity;
        case SweepInput::CriticalStress: return &project.Melt.CriticalStress;
        case SweepInput::InfiniteShearViscosity: return &project.Melt.InfiniteShearViscosity;
        case SweepInput::RelaxationTime: return &project.Melt.RelaxationTime;
        case SweepInput::YasudaExponent: return &project.Melt.YasudaExponent;
        case SweepInput::Temperature: break;
    }
    throw std::invalid_argument("unknown sweep input");
}

std::string Shortest(double value) {
    char buffer[64];
    const auto end = ShortestChars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// A problem text inside one CSV cell.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

const std::vector<SweepInputInfo>& SweepInputs() {
    static const std::vector<SweepInputInfo> inputs = {
        {SweepInput::FlowRate, "flowRate", "Flow rate (cm3/s)"},
        {SweepInput::FlowIndex, "flowIndex", "Flow index"},
        {SweepInput::Viscosity, "viscosity", "Standard viscosity (Pa.s)"},
        {SweepInput::ShearRate, "shearRate", "Standard shear rate (1/s)"},
        {SweepInput::DieLength, "dieLength", "Die length (cm)"},
        {SweepInput::Slit1LengthInlet, "slit1LengthInlet", "Slit(1) length at inlet (cm)"},
        {SweepInput::Slit1LengthEnd, "slit1LengthEnd", "Slit(1) length at end (cm)"},
        {SweepInput::ManifoldRadiusInlet, "manifoldRadiusInlet", "Manifold radius at inlet (cm)"},
        {SweepInput::ManifoldRadiusEnd, "manifoldRadiusEnd", "Manifold radius at end (cm)"},
        {SweepInput::InitialLipHeight, "initialLipHeight", "Lip opening (cm)"},
        {SweepInput::Slit1Height, "slit1Height", "Slit(1) height (cm)"},
        {SweepInput::Slit2Height, "slit2Height", "Slit(2) height (cm)"},
        {SweepInput::Temperature, "temperature", "Melt temperature (\u00b0C)"},
        {SweepInput::ZeroShearViscosity, "zeroShearViscosity", "Zero-shear viscosity (Pa.s)"},
        {SweepInput::CriticalStress, "criticalStress", "Critical stress (Pa)"},
        {SweepInput::InfiniteShearViscosity, "infiniteShearViscosity",
         "Infinite-shear viscosity (Pa.s)"},
        {SweepInput::RelaxationTime, "relaxationTime", "Relaxation time (s)"},
        {SweepInput::YasudaExponent, "yasudaExponent", "Yasuda exponent"},
    };
    return inputs;
}

const SweepInputInfo& InfoOf(SweepInput input) {
    for (const auto& info : SweepInputs()) {
        if (info.Input == input) return info;
    }
    throw std::invalid_argument("unknown sweep input");
}

std::string SweepInputProblem(const Project& project, SweepInput input) {
    const std::string& model = project.Melt.Model;
    const auto models = [&]() -> std::vector<std::string> {
        switch (input) {
            case SweepInput::Viscosity:
            case SweepInput::ShearRate: return {"power-law"};
            case SweepInput::ZeroShearViscosity: return {"cross", "carreau-yasuda"};
            case SweepInput::CriticalStress: return {"cross"};
            case SweepInput::InfiniteShearViscosity:
            case SweepInput::RelaxationTime:
            case SweepInput::YasudaExponent: return {"carreau-yasuda"};
            default: return {};
        }
    }();
    if (input == SweepInput::Temperature && project.Melt.Source != MeltSource::Material)
        return "Melt temperature shifts a material's melt by its own law; this melt is typed: "
               "choose it from the materials";
    if (models.empty() || std::find(models.begin(), models.end(), model) != models.end())
        return {};
    std::string label = InfoOf(input).Label;
    label = label.substr(0, label.find(" ("));
    std::string owners;
    for (const std::string& m : models) owners += (owners.empty() ? "" : " or ") + m;
    return label + " belongs to a " + owners + " melt; this melt is a " + model +
           " melt: sweep one of its own parameters";
}

Project WithSweepValue(const Project& project, SweepInput input, double value,
                       const Material* material) {
    if (const std::string problem = SweepInputProblem(project, input); !problem.empty())
        throw FluidError(problem);
    Project changed = project;
    if (input != SweepInput::Temperature) {
        *MemberOf(changed, input) = value;
        return changed;
    }
    if (material == nullptr || project.Melt.Source != MeltSource::Material) {
        throw FluidError("a temperature sweep needs a melt from the materials");
    }
    // The material's law at the temperature, whatever its model (a
    // cross-wlf entry as the Cross melt it gives there).
    changed.Melt.Temperature = value;
    SetMeltModel(changed.Melt, MeltOf(*material, value));
    return changed;
}

double SweepValueOf(const Project& project, SweepInput input, const Material* material) {
    if (input == SweepInput::Temperature) {
        if (project.Melt.Temperature) return *project.Melt.Temperature;
        if (material != nullptr && material->ReferenceTemperature) {
            return *material->ReferenceTemperature;
        }
        return 0.0;
    }
    Project copy = project;
    return *MemberOf(copy, input);
}

SweepPoint SweepPointOf(double value, const Evaluation& evaluation) {
    SweepPoint point;
    point.Value = value;
    point.Problem = evaluation.Problem;
    if (!evaluation.Finished()) return point;
    const ProblemData& before = evaluation.Before;
    const ProblemData& after = evaluation.After;
    point.Uniformity = 1.0 - before.DeviationRms;
    for (std::size_t i = 1; i <= after.DivisionCount; ++i) {
        point.LargestLipChange =
            std::max(point.LargestLipChange, std::fabs(after.LipOpening[i] - before.LipOpening[i]));
        point.LongestRetention = std::max(point.LongestRetention, after.RetentionTime[i]);
    }
    point.InletPressure = PressureMPa(after.InletPressure);
    return point;
}

std::vector<double> SweepValues(double low, double high, int count) {
    std::vector<double> values;
    if (count <= 0) return values;
    if (count == 1) return {low};
    values.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double value =
            low + (high - low) * static_cast<double>(k) / static_cast<double>(count - 1);
        // Fifteen digits drop the round-off of the steps: 0.5, not
        // 0.49999999999999994, in the chart and the CSV.
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", value);
        values.push_back(std::strtod(text, nullptr));
    }
    return values;
}

std::vector<SweepPoint> RunSweep(const Project& project, SweepInput input,
                                 const std::vector<double>& values,
                                 const std::function<bool(int)>& progress,
                                 const Material* material) {
    std::vector<SweepPoint> points;
    points.reserve(values.size());
    Evaluation evaluation;
    for (const double value : values) {
        try {
            const Project changed = WithSweepValue(project, input, value, material);
            CheckProject(changed);
            Evaluate(changed, evaluation);
            points.push_back(SweepPointOf(value, evaluation));
        } catch (const std::runtime_error& error) {
            // ProjectError or FluidError: the point says why and the sweep goes on.
            SweepPoint refused;
            refused.Value = value;
            refused.Problem = error.what();
            points.push_back(refused);
        }
        if (progress && !progress(static_cast<int>(points.size()))) break;
    }
    return points;
}

std::string SweepCsv(SweepInput input, const std::vector<SweepPoint>& points) {
    std::string csv = InfoOf(input).Key;
    csv += ",uniformity,largestLipChangeCm,inletPressureMPa,longestRetentionS,problem\n";
    for (const auto& point : points) {
        csv += Shortest(point.Value);
        if (point.Problem.empty()) {
            csv += "," + Shortest(point.Uniformity) + "," + Shortest(point.LargestLipChange) + "," +
                   Shortest(point.InletPressure) + "," + Shortest(point.LongestRetention) + ",";
        } else {
            csv += ",,,,," + Quoted(point.Problem);
        }
        csv += "\n";
    }
    return csv;
}

}  // namespace corvalith
