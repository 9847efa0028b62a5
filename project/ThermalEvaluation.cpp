#include "project/ThermalEvaluation.h"

#include <variant>

#include "project/Evaluation.h"
#include "solver/Errors.h"

namespace corvalith {

namespace {

constexpr int PaSecondIndex = 1;

WallZones ZonesOf(const ProjectZones& zones) {
    WallZones result;
    // Zone edges in the file are mm across the width from the inlet, as the zones table has them.
    result.Edges = zones.Edges;
    result.SetPoint = zones.SetPoints;
    return result;
}

}  // namespace

ThermalOptions ProjectThermalOptions(const Project& project, const Material* material) {
    const ProjectThermal& t = *project.Thermal;
    if (project.Melt.Source != MeltSource::Material || material == nullptr)
        throw ThermalError(
            "The die temperatures need a melt from a material with a temperature law; the "
            "typed melt has none.");
    const bool wlf = material->Model && std::holds_alternative<CrossWlfMelt>(*material->Model);
    if (!wlf && (material->Shift.Law == ShiftLaw::None || !material->ReferenceTemperature))
        throw ThermalError("Material \"" + material->Name +
                           "\" has no temperature law, which the die temperatures need.");
    if (HasProfiles(project))
        throw ThermalError(
            "The die temperatures are calculated for straight tapers; go back to straight "
            "tapers to use them.");
    const std::optional<double> inlet =
        project.Melt.Temperature ? project.Melt.Temperature : material->ReferenceTemperature;
    if (!inlet)
        throw ThermalError("Give the melt temperature: the melt enters the die at it.");
    ThermalOptions options;
    options.Law = *material;
    ThermalInput& in = options.Input;
    in.InletTemperature = *inlet;
    if (t.Walls == "adiabatic") {
        in.Walls.Adiabatic = true;
        options.WallsGiven = "adiabatic";
    } else if (t.Walls == "zones") {
        in.Walls.Manifold = ZonesOf(t.Manifold);
        in.Walls.Lip = ZonesOf(t.Lip);
        options.WallsGiven = "zones";
    } else {
        in.Walls = UniformWalls(t.WallTemperature);
    }
    in.Heat = {t.Density, t.HeatCapacity, t.Conductivity};
    return options;
}

namespace {

void Evaluate(const Project& project, const Material* material, const ThermalNetwork* start,
              bool live, ThermalEvaluation& result) {
    result.Problem.clear();
    result.Run = RunOutcome{};
    try {
        RunOptions options;
        options.Converged = true;
        options.Thermal = ProjectThermalOptions(project, material);
        options.Thermal->Start = start;
        options.Thermal->IsothermalBeforeAdjustment = !live;
        FluidSelection& fluid = options.Fluid;
        fluid.Material = material->Name;
        fluid.Temperature = fluid.MeltTemperature = options.Thermal->Input.InletTemperature;
        // A melt other than a power law goes in as its law at the inlet;
        // a power law through the fields, which hold it at the inlet already.
        if (const auto melt = GeneralizedMeltOf(project.Melt); melt && material->Model) {
            fluid.Entry = *material->Model;
            fluid.Model = *melt;
        }
        result.Run = CalculateFields(ProjectFieldTexts(project), PaSecondIndex, '.', options);
        if (result.Run.ExitCode != ExitDone || !result.Run.Record.Thermal) {
            result.Problem = result.Run.Messages.empty() ? NotConvergingMessage
                                                         : result.Run.Messages.front();
        }
    } catch (const ThermalError& error) {
        result.Problem = error.what();
    } catch (const CalculationError& error) {
        result.Problem = error.BoxText();
    } catch (const std::exception& error) {
        result.Problem = error.what();
    }
}

}  // namespace

void EvaluateThermal(const Project& project, const Material* material, ThermalEvaluation& result) {
    Evaluate(project, material, nullptr, false, result);
}

void EvaluateThermalLive(const Project& project, const Material* material,
                         const ThermalNetwork* start, ThermalEvaluation& result) {
    Evaluate(project, material, start, true, result);
    if (start != nullptr && !result.Finished()) Evaluate(project, material, nullptr, true, result);
}

}  // namespace corvalith
