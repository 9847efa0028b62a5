#include "cli/ResultsExport.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <variant>

#include "cli/ThermalOptions.h"
#include "report/ReportSections.h"
#include "run/MeltChoice.h"

namespace corvalith {

namespace {

using Json = nlohmann::ordered_json;

struct ScalarEntry {
    const char* Name;
    double ProblemData::*Member;
    const char* Unit;
};

struct ArrayEntry {
    const char* Name;
    SegmentArray ProblemData::*Member;
    const char* Unit;
};

struct NodeEntry {
    const char* Name;
    NodeArray ProblemData::*Member;
    const char* Unit;
};

constexpr ScalarEntry Inputs[] = {
    {"DieLength", &ProblemData::DieLength, "cm"},
    {"Slit1Height", &ProblemData::Slit1Height, "cm"},
    {"Slit2Height", &ProblemData::Slit2Height, "cm"},
    {"InitialLipHeight", &ProblemData::InitialLipHeight, "cm"},
    {"Slit1LengthInlet", &ProblemData::Slit1LengthInlet, "cm"},
    {"Slit1LengthEnd", &ProblemData::Slit1LengthEnd, "cm"},
    {"Slit2LengthInlet", &ProblemData::Slit2LengthInlet, "cm"},
    {"Slit2LengthEnd", &ProblemData::Slit2LengthEnd, "cm"},
    {"LipLength", &ProblemData::LipLength, "cm"},
    {"ManifoldRadiusInlet", &ProblemData::ManifoldRadiusInlet, "cm"},
    {"ManifoldRadiusEnd", &ProblemData::ManifoldRadiusEnd, "cm"},
    {"TotalFlowRate", &ProblemData::TotalFlowRate, "cm3/s"},
    {"Viscosity", &ProblemData::Viscosity, "gf.s/cm2"},
    {"ShearRate", &ProblemData::ShearRate, "1/s"},
    {"FlowIndex", &ProblemData::FlowIndex, "-"},
};

constexpr ScalarEntry Scalars[] = {
    {"InverseFlowIndex", &ProblemData::InverseFlowIndex, "-"},
    {"LipExponent", &ProblemData::LipExponent, "-"},
    {"SegmentWidth", &ProblemData::SegmentWidth, "cm"},
    {"InletConductance1", &ProblemData::InletConductance1, "cm3/s"},
    {"InletConductance2", &ProblemData::InletConductance2, "cm3/s"},
    {"InletConductance3", &ProblemData::InletConductance3, "cm3/s"},
    {"SlitPressureDrop", &ProblemData::SlitPressureDrop, "gf/cm2"},
    {"InletPressure", &ProblemData::InletPressure, "gf/cm2"},
    {"PressureFactor", &ProblemData::PressureFactor, "-"},
    {"TotalPressureKgf", &ProblemData::TotalPressureKgf, "kgf/cm2"},
    {"AdjustedFlowRate", &ProblemData::AdjustedFlowRate, "cm3/s"},
    {"DeviationRms", &ProblemData::DeviationRms, "-"},
};

constexpr ArrayEntry Segments[] = {
    {"Position", &ProblemData::Position, "cm"},
    {"ManifoldRadius", &ProblemData::ManifoldRadius, "cm"},
    {"Slit1Length", &ProblemData::Slit1Length, "cm"},
    {"Slit2Length", &ProblemData::Slit2Length, "cm"},
    {"ManifoldFlow", &ProblemData::ManifoldFlow, "cm3/s"},
    {"ManifoldDrop", &ProblemData::ManifoldDrop, "gf/cm2"},
    {"Slit1Conductance", &ProblemData::Slit1Conductance, "cm3/s"},
    {"Slit2Conductance", &ProblemData::Slit2Conductance, "cm3/s"},
    {"LipConductance", &ProblemData::LipConductance, "cm3/s"},
    {"ManifoldConductance", &ProblemData::ManifoldConductance, "cm3/s"},
    {"SeriesConductance", &ProblemData::SeriesConductance, "cm3/s"},
    {"FlowDeviation", &ProblemData::FlowDeviation, "-"},
    {"LipOpening", &ProblemData::LipOpening, "cm"},
    {"SegmentFlow", &ProblemData::SegmentFlow, "cm3/s"},
    {"ManifoldTime", &ProblemData::ManifoldTime, "s"},
    {"SlitTime", &ProblemData::SlitTime, "s"},
    {"MidFlow", &ProblemData::MidFlow, "cm3/s"},
    {"RetentionTime", &ProblemData::RetentionTime, "s"},
    {"MiddlePressure", &ProblemData::MiddlePressure, "gf/cm2"},
    {"Slit2EntryPressure", &ProblemData::Slit2EntryPressure, "gf/cm2"},
    {"LipEntryPressure", &ProblemData::LipEntryPressure, "gf/cm2"},
};

constexpr NodeEntry Nodes[] = {
    {"ReducedPressure", &ProblemData::ReducedPressure, "-"},
    {"TrialReducedPressure", &ProblemData::TrialReducedPressure, "-"},
    {"InletSidePressure", &ProblemData::InletSidePressure, "gf/cm2"},
};

// Computed only after the adjustment: null at the first settlement.
bool ComputedAfterAdjustment(std::string_view name) {
    return name == "AdjustedFlowRate" || name == "ManifoldTime" || name == "SlitTime" ||
           name == "MidFlow" || name == "RetentionTime";
}

template <typename Array>
Json Values(const Array& array, std::size_t count) {
    Json values = Json::array();
    for (std::size_t k = 1; k <= count; ++k) values.push_back(array[k]);
    return values;
}

Json State(const ProblemData& pd, bool atFirstSettlement) {
    const std::size_t n = pd.DivisionCount;
    Json state;
    Json& scalars = state["scalars"];
    for (const auto& e : Scalars) {
        scalars[e.Name] = atFirstSettlement && ComputedAfterAdjustment(e.Name) ? Json(nullptr)
                                                                               : Json(pd.*e.Member);
    }
    state["flags"] = {{"BeforeResultsWritten", pd.BeforeResultsWritten},
                      {"PressureInMPa", pd.PressureInMPa}};
    Json& segments = state["segments"];
    for (const auto& e : Segments) {
        segments[e.Name] = atFirstSettlement && ComputedAfterAdjustment(e.Name)
                               ? Json(nullptr)
                               : Values(pd.*e.Member, n);
    }
    Json& nodes = state["nodes"];
    for (const auto& e : Nodes) nodes[e.Name] = Values(pd.*e.Member, pd.NodeCount);
    return state;
}

const char* OutcomeName(CalculationOutcome outcome) {
    switch (outcome) {
        case CalculationOutcome::Finished: return "finished";
        case CalculationOutcome::InputRefused: return "input refused";
        case CalculationOutcome::ReportNotOpened: return "report not opened";
        case CalculationOutcome::NotConverging: return "not converging";
    }
    return "";
}

}  // namespace

std::string ShortestText(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

Json SweepsPerSettlement(const CalculationResult& result) { return result.SweepsPerSettlement; }

Json Difference(const LargestDifference& d, const char* unit) {
    return {{"value", d.Difference}, {"unit", unit}, {"segment", d.Segment}};
}

Json Converged(const AccuracyReport& accuracy) {
    Json converged;
    converged["settlement_tolerance"] = ConvergedTolerance;
    converged["status"] = OutcomeName(accuracy.Converged.Outcome);
    converged["sweeps_per_settlement"] = SweepsPerSettlement(accuracy.Converged);
    if (accuracy.Converged.Outcome != CalculationOutcome::Finished) return converged;
    converged["first_settlement"] = State(accuracy.ConvergedFirst, true);
    converged["end"] = State(accuracy.ConvergedFinal, false);
    converged["largest_differences"] = {
        {"flow_deviation_before_adjustment", Difference(accuracy.Deviation, "-")},
        {"lip_opening_after_adjustment", Difference(accuracy.LipOpening, "cm")},
        {"retention_time", Difference(accuracy.RetentionTime, "s")},
    };
    return converged;
}

namespace {

// The fluid calculated with and what chose it.
Json FluidJson(const CalculationRecord& record) {
    const FluidSelection& chosen = record.Fluid;
    const bool inPaSec = record.Input.ViscosityUnitIndex == UnitPaSec;
    const ProblemData& end = record.End;
    Json fluid;
    fluid["chosen_by"] = chosen.Base || chosen.Model ? "material"
                         : chosen.FromFile           ? "data file"
                         : chosen.Any()              ? "options"
                                                     : "window";
    fluid["material"] = chosen.Material.empty() ? Json(nullptr) : Json(chosen.Material);
    fluid["temperature_c"] = chosen.Temperature ? Json(*chosen.Temperature) : Json(nullptr);
    fluid["replaced_by_options"] = Json::array();
    if (chosen.Viscosity) fluid["replaced_by_options"].push_back("viscosity");
    if (chosen.ShearRate) fluid["replaced_by_options"].push_back("shear_rate");
    if (chosen.FlowIndex) fluid["replaced_by_options"].push_back("flow_index");
    if (chosen.Model) {
        fluid["model"] = SelectedModelName(chosen);
        fluid["viscosity_pa_s"] = nullptr;
        fluid["shear_rate_1_s"] = nullptr;
        Json& parameters = fluid["parameters"];
        if (const auto* cross = std::get_if<CrossMelt>(&*chosen.Model)) {
            parameters = {{"zero_shear_viscosity", cross->ZeroShearViscosity},
                          {"critical_stress", cross->CriticalStress},
                          {"flow_index", cross->FlowIndex}};
            fluid["flow_index"] = cross->FlowIndex;
        } else if (const auto* cy = std::get_if<CarreauYasudaMelt>(&*chosen.Model)) {
            parameters = {{"zero_shear_viscosity", cy->ZeroShearViscosity},
                          {"infinite_shear_viscosity", cy->InfiniteShearViscosity},
                          {"relaxation_time", cy->RelaxationTime},
                          {"yasuda_exponent", cy->YasudaExponent},
                          {"flow_index", cy->FlowIndex}};
            fluid["flow_index"] = cy->FlowIndex;
        }
        if (const auto* wlf = chosen.Entry ? std::get_if<CrossWlfMelt>(&*chosen.Entry) : nullptr) {
            fluid["wlf"] = {{"d1", wlf->D1},
                            {"d2", wlf->D2},
                            {"d3", wlf->D3},
                            {"a1", wlf->A1},
                            {"a2", wlf->A2}};
        }
        return fluid;
    }
    fluid["model"] = "power-law";
    fluid["viscosity_pa_s"] = inPaSec ? end.ViscosityAsEntered : end.ViscosityAsEntered * 98.0665;
    fluid["shear_rate_1_s"] = end.ShearRate;
    fluid["flow_index"] = end.FlowIndex;
    return fluid;
}

// The die temperatures: temperatures in °C, rises in K, pressures in MPa.
Json ThermalState(const ThermalNetwork& t, double isothermalInlet) {
    Json state;
    state["inlet_pressure_mpa"] = t.Network.NodePressure[0] / 1e6;
    state["isothermal_inlet_pressure_mpa"] = isothermalInlet / 1e6;
    state["passes"] = t.Passes;
    state["manifold_temperature_c"] = t.NodeTemperature;
    Json& segments = state["segments"];
    segments = Json::array();
    for (const SegmentTemperatures& s : t.Segments) {
        segments.push_back({{"entry_temperature_c", s.Entry},
                            {"rise_slit1_k", s.Exit[0] - s.Entry},
                            {"rise_slit2_k", s.Exit[1] - s.Exit[0]},
                            {"rise_lip_k", s.Exit[2] - s.Exit[1]},
                            {"exit_temperature_c", s.Exit[2]},
                            {"wall_temperature_c", s.Wall}});
    }
    return state;
}

Json ThermalJson(const ThermalRecord& t) {
    Json json;
    json["inlet_temperature_c"] = t.Input.InletTemperature;
    const DieWalls& walls = t.Input.Walls;
    const bool uniform = !walls.Adiabatic && walls.Manifold.SetPoint.size() == 1 &&
                         walls.Lip.SetPoint.size() == 1 &&
                         walls.Manifold.SetPoint[0] == walls.Lip.SetPoint[0];
    json["walls"] = walls.Adiabatic ? "adiabatic" : uniform ? "uniform" : "zones";
    if (uniform) {
        json["wall_temperature_c"] = walls.Manifold.SetPoint[0];
    } else if (!walls.Adiabatic) {
        json["manifold_zones"] = {{"edges_mm", walls.Manifold.Edges},
                                  {"set_points_c", walls.Manifold.SetPoint}};
        json["lip_zones"] = {{"edges_mm", walls.Lip.Edges}, {"set_points_c", walls.Lip.SetPoint}};
    }
    json["density_kg_m3"] = t.Input.Heat.Density;
    json["heat_capacity_j_kg_k"] = t.Input.Heat.HeatCapacity;
    json["conductivity_w_m_k"] = t.Input.Heat.Conductivity;
    json["temperature_tolerance_k"] = ThermalTolerance;
    const Json end = ThermalState(t.End, t.IsothermalInletPressureEnd);
    json["inlet_pressure_mpa"] = end["inlet_pressure_mpa"];
    json["isothermal_inlet_pressure_mpa"] = end["isothermal_inlet_pressure_mpa"];
    json["segments"] = end["segments"];
    json["manifold_temperature_c"] = end["manifold_temperature_c"];
    json["first_settlement"] = ThermalState(t.First, t.IsothermalInletPressureFirst);
    return json;
}

}  // namespace

std::string ResultsJson(const CalculationRecord& record, const AccuracyReport* accuracy) {
    const ProblemData& end = record.End;
    Json json;
    json["format"] = "corvalith-results";
    json["version"] = 1;

    Json& input = json["input"];
    input["data_file"] = record.DataFile.empty() ? Json(nullptr) : Json(record.DataFile);
    input["fields"] = record.Input.Fields;
    input["viscosity_unit_index"] = record.Input.ViscosityUnitIndex;
    input["viscosity_unit"] = record.Input.ViscosityUnitIndex == UnitPaSec ? "Pa.s" : "gf.s/cm2";
    input["pressure_unit"] = record.Input.ViscosityUnitIndex == UnitPaSec ? "MPa" : "kgf/cm2";
    input["decimal_separator"] = std::string(1, record.Input.DecimalSeparator);
    input["report_file"] = record.Input.ResultFileName;
    input["fluid"] = FluidJson(record);

    json["outcome"] = {{"status", OutcomeName(record.Result.Outcome)},
                       {"sweeps", record.Result.Sweeps},
                       {"first_settlement_sweeps", record.Result.FirstSettlementSweeps},
                       {"adjustment_passes", record.Result.AdjustmentPasses},
                       {"sweeps_per_settlement", SweepsPerSettlement(record.Result)},
                       {"settlement_tolerance", record.SettlementTolerance}};

    Json& inputs = json["inputs"];
    for (const auto& e : Inputs) inputs[e.Name] = end.*e.Member;
    inputs["ViscosityAsEntered"] = end.ViscosityAsEntered;
    inputs["DivisionCount"] = end.DivisionCount;
    inputs["NodeCount"] = end.NodeCount;

    json["first_settlement"] = State(record.FirstSettlement, true);
    json["end"] = State(end, false);
    if (accuracy != nullptr) json["converged"] = Converged(*accuracy);

    Json& units = json["units"];
    for (const auto& e : Inputs) units[e.Name] = e.Unit;
    units["ViscosityAsEntered"] =
        record.Input.ViscosityUnitIndex == UnitPaSec ? "Pa.s" : "gf.s/cm2";
    for (const auto& e : Scalars) units[e.Name] = e.Unit;
    for (const auto& e : Segments) units[e.Name] = e.Unit;
    for (const auto& e : Nodes) units[e.Name] = e.Unit;
    if (record.WallShearRates) {
        json["wall_shear_rates"] = {{"low", record.WallShearRates->Low},
                                    {"high", record.WallShearRates->High}};
    } else {
        json["wall_shear_rates"] = nullptr;
    }
    json["warnings"] = record.Warnings;
    if (record.Thermal) json["thermal"] = ThermalJson(*record.Thermal);
    // Field texts and paths come from files of any encoding.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string ResultsCsv(const CalculationRecord& record) {
    const ProblemData& before = record.FirstSettlement;
    const ProblemData& after = record.End;
    const bool inMPa = record.Input.ViscosityUnitIndex == UnitPaSec;
    const std::string unit = inMPa ? "MPa" : "kgf_cm2";

    std::string csv =
        "segment,position_cm,lip_opening_before_cm,lip_opening_after_cm,"
        "outflow_before_cm3_s,outflow_after_cm3_s,flow_deviation_before,flow_deviation_after,"
        "retention_time_s";
    for (const char* table : {"before", "after"}) {
        for (const char* pressure : {"inlet_side", "middle", "slit2_entry", "lip_entry"}) {
            csv += std::string(",") + pressure + "_pressure_" + table + "_" + unit;
        }
    }
    csv += inMPa ? ",standard_viscosity_Pa_s" : ",standard_viscosity_gf_s_cm2";
    csv += ",standard_shear_rate_1_s,flow_index";
    if (record.Thermal) csv += ThermalCsvHeader();
    csv += '\n';
    for (std::size_t i = 1; i <= after.DivisionCount; ++i) {
        const double values[] = {
            after.Position[i],
            before.LipOpening[i],
            after.LipOpening[i],
            before.SegmentFlow[i],
            after.SegmentFlow[i],
            before.FlowDeviation[i],
            after.FlowDeviation[i],
            after.RetentionTime[i],
            ReportPressure(before.InletSidePressure[i], inMPa),
            ReportPressure(before.MiddlePressure[i], inMPa),
            ReportPressure(before.Slit2EntryPressure[i], inMPa),
            ReportPressure(before.LipEntryPressure[i], inMPa),
            ReportPressure(after.InletSidePressure[i], inMPa),
            ReportPressure(after.MiddlePressure[i], inMPa),
            ReportPressure(after.Slit2EntryPressure[i], inMPa),
            ReportPressure(after.LipEntryPressure[i], inMPa),
            after.ViscosityAsEntered,
            after.ShearRate,
            after.FlowIndex,
        };
        csv += std::to_string(i);
        // A melt of another model has no standard viscosity, shear rate or
        // power-law index: those three columns stay empty.
        const std::size_t written = record.Fluid.Model ? std::size(values) - 3 : std::size(values);
        for (std::size_t k = 0; k < std::size(values); ++k)
            csv += k < written ? "," + ShortestText(values[k]) : std::string(",");
        if (record.Thermal) csv += ThermalCsvRow(*record.Thermal, i - 1);
        csv += '\n';
    }
    return csv;
}

}  // namespace corvalith
