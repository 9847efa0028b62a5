#include "run/RunThermal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "design/DesignJson.h"
#include "fluid/ElementLaws.h"
#include "fluid/Melt.h"
#include "meltnetwork/MeltNetwork.h"
#include "run/RunOutcome.h"
#include "solver/Accuracy.h"
#include "solver/Errors.h"
#include "solver/Stages.h"
#include "thermal/ThermalDesign.h"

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

std::optional<ValueRange> ThermalWallShearRateSpan(const ProblemData& pd, const Melt& melt,
                                                   const ElementShifts& shifts) {
    constexpr double MetresPerCm = 0.01;
    ValueRange span{1e300, 0.0};
    const auto take = [&](double rate) {
        span.Low = std::min(span.Low, rate);
        span.High = std::max(span.High, rate);
    };
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        const double flow = pd.SegmentFlow[i] * 1e-6;
        const double piece = pd.MidFlow[i] * 1e-6;
        if (!(flow > 0.0) || !(piece > 0.0)) return std::nullopt;
        const double a = shifts.Piece[i - 1];
        take(
            ShearRateAt(melt, TubeWallStress(melt, pd.ManifoldRadius[i] * MetresPerCm, a * piece)) /
            a);
        const double gaps[3] = {pd.Slit1Height, pd.Slit2Height, pd.LipOpening[i]};
        const double width = pd.SegmentWidth * MetresPerCm;
        for (std::size_t j = 0; j < 3; ++j) {
            const double s = shifts.Slit[i - 1][j];
            take(ShearRateAt(melt, SlitWallStress(melt, gaps[j] * MetresPerCm, s * flow / width)) /
                 s);
        }
    }
    if (!(span.Low > 0.0) || !std::isfinite(span.High)) return std::nullopt;
    return span;
}

void DesignWithTemperatures(DesignResults& run, const ProblemData& inputs, int unit,
                            const DesignOptions& options, const FluidSelection& fluid,
                            const ThermalOptions& thermal) {
    const ThermalMelt law = ThermalMeltFor(inputs, unit, fluid, thermal.Law);
    const ThermalDieDesign made = DesignDieWithTemperatures(inputs, options, law, thermal.Input,
                                                            fluid.Model ? &*fluid.Model : nullptr);
    run.Design = made.Design;
    DesignTemperatures t;
    const ThermalInput& in = thermal.Input;
    const DieWalls& walls = in.Walls;
    t.InletTemperature = in.InletTemperature;
    const bool uniform = !walls.Adiabatic && walls.Manifold.SetPoint.size() == 1 &&
                         walls.Lip.SetPoint.size() == 1 &&
                         walls.Manifold.SetPoint[0] == walls.Lip.SetPoint[0];
    t.Walls = walls.Adiabatic ? "adiabatic" : uniform ? "uniform" : "zones";
    if (uniform) t.WallTemperature = walls.Manifold.SetPoint[0];
    t.WallsGiven = thermal.WallsGiven;
    t.Density = in.Heat.Density;
    t.HeatCapacity = in.Heat.HeatCapacity;
    t.Conductivity = in.Heat.Conductivity;
    t.Redesigns = made.Redesigns;
    t.Slit1Change = made.Slit1Change;
    t.IsothermalDesignInletPressure = made.Isothermal.InletPressure * MpaPerGfCm2;
    const ThermalNetwork& network = made.Network;
    t.Passes = network.Passes;
    t.InletPressure = network.Network.NodePressure[0] / 1e6;
    t.IsothermalInletPressure = made.IsothermalInletPressure / 1e6;
    const std::size_t n = network.Segments.size();
    const double mean = inputs.TotalFlowRate * 1e-6 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double deviation = std::fabs(network.Network.SegmentFlow[i] / mean - 1.0);
        if (deviation > t.LargestDeviation || t.Segment == 0) {
            t.LargestDeviation = deviation;
            t.Segment = static_cast<int>(i + 1);
        }
        t.LargestSpread = std::max(t.LargestSpread, std::fabs(network.Network.Deviation[i]));
        t.EntryTemperature.push_back(network.Segments[i].Entry);
        t.ExitTemperature.push_back(network.Segments[i].Exit[2]);
        t.IsothermalSlit1Length.push_back(made.Isothermal.Segments[i].Slit1Length);
    }
    t.ManifoldTemperature = network.NodeTemperature;
    run.Thermal = std::move(t);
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
    if (!WriteFirstSettlement(record, unit, separator, store))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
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
    if (!WriteAdjustedEnd(record, unit, separator, store))
        return stop(CalculationOutcome::ReportNotOpened, FileCanNotOpenMessage);
    record.Thermal = std::move(thermalRecord);
}

}  // namespace corvalith
