#include "run/RunThermal.h"

#include <cstdio>

#include "fluid/Melt.h"
#include "meltnetwork/MeltNetwork.h"
#include "run/RunOutcome.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"
#include "solver/Stages.h"

namespace corvalith {

namespace {

constexpr int NewtonSteps = 100;

std::string Text(double value, char sep) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    std::string s = text;
    for (char& c : s)
        if (c == '.') c = sep;
    return s;
}

std::vector<InputLineText> ThermalInputLines(const ProblemData& pd, const FluidSelection& fluid,
                                             const ThermalOptions& thermal, int unit, char sep) {
    std::vector<InputLineText> lines;
    if (fluid.Model) {
        lines = MeltInputLines(fluid, sep);
        // The melt's own temperature line is the inlet's below.
        std::erase_if(lines, [](const InputLineText& l) { return l.Words == "Melt Temperature (C)"; });
    } else {
        lines.push_back({"Viscosity Model", "power-law"});
        if (!fluid.Material.empty()) lines.push_back({"Material", fluid.Material});
        const double viscosity = unit == UnitPaSec ? pd.ViscosityAsEntered : pd.Viscosity;
        lines.push_back({unit == UnitPaSec ? "Standard Viscosity of Fluid (Pa.s)"
                                           : "Standard Viscosity of Fluid (gf.s/cm2)",
                         Text(viscosity, sep)});
        lines.push_back({"Standard Shear Rate (1/sec)", Text(pd.ShearRate, sep)});
        lines.push_back({"Flow Index of Power Law Fluid", Text(pd.FlowIndex, sep)});
    }
    const ThermalInput& in = thermal.Input;
    lines.push_back({"Melt Temperature at Inlet (C)", Text(in.InletTemperature, sep)});
    const DieWalls& walls = in.Walls;
    const bool uniform = !walls.Adiabatic && walls.Manifold.SetPoint.size() == 1 &&
                         walls.Lip.SetPoint.size() == 1 &&
                         walls.Manifold.SetPoint[0] == walls.Lip.SetPoint[0];
    // A number in the report's decimal separator; otherwise what was given.
    lines.push_back(
        {"Die Walls", uniform ? Text(walls.Manifold.SetPoint[0], sep) : thermal.WallsGiven});
    lines.push_back({"Melt Density (kg/m3)", Text(in.Heat.Density, sep)});
    lines.push_back({"Melt Heat Capacity (J/(kg.K))", Text(in.Heat.HeatCapacity, sep)});
    lines.push_back({"Melt Conductivity (W/(m.K))", Text(in.Heat.Conductivity, sep)});
    return lines;
}

// The classic state from the thermal network, the slit drops at the
// elements' own temperatures.
bool TakeThermal(ProblemData& pd, const ThermalNetwork& t) {
    return TakeMeltNetworkAtDrops(pd, t.Network, t.LipOpening);
}

double IsothermalInlet(const ProblemData& pd, const Melt& melt, const std::vector<double>& lips) {
    const MeltNetwork iso = SolveMeltNetwork(pd, melt, ConvergedTolerance, NewtonSteps, lips);
    return iso.Settled ? iso.NodePressure[0] : 0.0;
}

}  // namespace

ThermalMelt ThermalMeltFor(const ProblemData& pd, int unit, const FluidSelection& fluid,
                           const Material& law) {
    const Melt melt = fluid.Model
                          ? *fluid.Model
                          : Melt(PowerLawFluid{unit == UnitPaSec ? pd.ViscosityAsEntered
                                                                 : pd.Viscosity * PaSecPerGfSecCm2,
                                               pd.ShearRate, pd.FlowIndex});
    return ThermalMeltOf(law, melt);
}

void CalculateThermal(CalculationRecord& record, const InputFields& fields, char separator,
                      const FluidSelection& fluid, const ThermalOptions& thermal,
                      ReportStore& store, MessageSink& messages) {
    ProblemData& pd = record.End;
    CalculationResult& result = record.Result;
    const int unit = fields.UnitIndex;
    const auto stop = [&](CalculationOutcome outcome, const std::string& message) {
        messages.ShowMessage(message);
        result.Outcome = outcome;
    };
    record.SettlementTolerance = ConvergedTolerance;
    const InputCheck check = ReadInputFields(fields.Texts, unit, separator, pd);
    if (check != InputCheck::Accepted)
        return stop(CalculationOutcome::InputRefused, InputCheckMessage(check));
    ThermalMelt law;
    try {
        law = ThermalMeltFor(pd, unit, fluid, thermal.Law);
    } catch (const ThermalError& e) {
        return stop(CalculationOutcome::InputRefused, e.what());
    }
    const Melt& melt = law.AtInlet;
    pd.ResultFileName = record.Input.ResultFileName;
    if (!store.WriteSection(
            pd.ResultFileName,
            InputSectionText(pd, ThermalInputLines(pd, fluid, thermal, unit, separator), separator),
            OpenMode::Create))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
    DeriveConstants(pd);
    DiscretiseDie(pd);
    ThermalRecord thermalRecord;
    thermalRecord.Input = thermal.Input;
    try {
        thermalRecord.First =
            SolveThermalNetwork(pd, law, thermal.Input, ConvergedTolerance, NewtonSteps, {},
                                thermal.Start);
    } catch (const ThermalError& e) {
        return stop(CalculationOutcome::NotConverging, e.what());
    }
    const ThermalNetwork& first = thermalRecord.First;
    result.FirstSettlementSweeps = result.Sweeps = first.Network.Iterations;
    result.SweepsPerSettlement.push_back(first.Network.Iterations);
    if (!first.Settled || !TakeThermal(pd, first)) {
        stop(CalculationOutcome::NotConverging, NotConvergingMessage);
        if (!first.Problem.empty()) messages.ShowMessage(first.Problem);
        return;
    }
    const bool inMPa = unit == UnitPaSec;
    if (!WriteResultsBefore(pd, unit, separator, store))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
    result.SummaryBefore = ResultsBeforeSummary(pd, unit, separator);
    pd.PressureInMPa = inMPa;
    if (!WritePressureDistribution(pd, inMPa, separator, store))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
    pd.BeforeResultsWritten = true;
    record.FirstSettlement = pd;
    if (thermal.IsothermalBeforeAdjustment)
        thermalRecord.IsothermalInletPressureFirst = IsothermalInlet(pd, melt, first.LipOpening);

    AdjustedThermalNetwork adjusted;
    try {
        adjusted = AdjustThermalNetwork(pd, law, thermal.Input, first, ConvergedTolerance,
                                        NewtonSteps, ConvergedMaxAdjustmentPasses);
    } catch (const ThermalError& e) {
        return stop(CalculationOutcome::NotConverging, e.what());
    }
    result.AdjustmentPasses = adjusted.Passes;
    if (!adjusted.Finished || !TakeThermal(pd, adjusted.Network)) {
        stop(CalculationOutcome::NotConverging, NotConvergingMessage);
        if (!adjusted.Problem.empty()) messages.ShowMessage(adjusted.Problem);
        return;
    }
    thermalRecord.End = adjusted.Network;
    thermalRecord.IsothermalInletPressureEnd =
        IsothermalInlet(pd, melt, adjusted.Network.LipOpening);
    ComputeMidFlows(pd);
    ComputeRetentionTimes(pd);
    if (!WriteResultsAfter(pd, unit, separator, store))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
    result.SummaryAfter = ResultsAfterSummary(pd, unit, separator);
    if (!WritePressureDistribution(pd, inMPa, separator, store))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
    record.Thermal = std::move(thermalRecord);
}

}  // namespace corvalith
