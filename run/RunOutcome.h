#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/DataFile.h"
#include "fluid/FluidSelection.h"
#include "report/ReportStore.h"
#include "run/ExitCodes.h"
#include "run/RunThermal.h"
#include "solver/Calculation.h"

namespace corvalith {

// What one calculation leaves behind: its input, the state at the first
// settlement (before adjustment) and the state at the end.
struct CalculationRecord {
    CalculationInput Input;
    std::string DataFile;  // the data file applied, empty for the window's defaults
    CalculationResult Result;
    ProblemData FirstSettlement;
    ProblemData End;
    FluidSelection Fluid;                // how the options chose the fluid
    double SettlementTolerance = 0.001;  // ConvergedTolerance with Converged
    // Over the die's elements at the end, once the calculation finished (1/s).
    std::optional<ValueRange> WallShearRates;
    // What makes the result doubtful without stopping it, in the order found.
    std::vector<std::string> Warnings;
    // The die temperatures, when the run was asked for them.
    std::optional<ThermalRecord> Thermal;
};

// How one run is made. Options of the calculation beyond the classic window
// belong here, so every front end takes them the same way.
struct RunOptions {
    // The report's file name; an in-memory report keeps it only as a name.
    std::string ReportName = "result.txt";
    // The data file as named in the message for a text that is not one.
    std::string DataFileName = "data file";
    // The fluid chosen beside the data file; with FromFile the data file's
    // lines 14 to 16 are taken, which the window ignores.
    FluidSelection Fluid;
    // The network iterated to ConvergedTolerance instead of the window's 0.001.
    bool Converged = false;
    // Die temperatures: the melt network with heat balances (run/RunThermal.h).
    std::optional<ThermalOptions> Thermal;
};

// Per-segment values along the die, segment 1 first; pressures in the
// report's unit (MPa for Pa.s, kgf/cm2 for gf.s/cm2).
struct SegmentTable {
    std::vector<double> Position;       // cm, middle of the segment
    std::vector<double> LipOpening;     // cm
    std::vector<double> Outflow;        // cm3/s
    std::vector<double> FlowDeviation;  // fraction of the mean outflow
    std::vector<double> RetentionTime;  // s; only after adjustment
    std::vector<double> InletSidePressure;
    std::vector<double> MiddlePressure;
    std::vector<double> Slit2EntryPressure;
    std::vector<double> LipEntryPressure;
};

// The outcome of one run as the command line reports it.
struct RunOutcome {
    int ExitCode = ExitDone;  // an ExitCode
    // The report exactly as written (CR LF); empty when none was written.
    std::string Report;
    // Every message in the order shown: the error box text first, then the
    // explanation of an arithmetic fault when there is one.
    std::vector<std::string> Messages;
    bool ReachedFirstSettlement = false;
    // Once the first settlement is reached: the report's pressure unit
    // ("MPa" or "kgf/cm2"), the total pressure in it, and the uniformity
    // before adjustment (1 − RMS of the flow deviations).
    std::string PressureUnit;
    double TotalPressure = 0.0;
    double UniformityBefore = 0.0;
    SegmentTable Before;  // filled once the first settlement is reached
    SegmentTable After;   // filled when the calculation finished
    CalculationRecord Record;
};

// Messages shown into a list, in order, for a front end to show its way.
class CollectedMessages final : public MessageSink {
public:
    explicit CollectedMessages(std::vector<std::string>& messages) : messages_(messages) {}
    void ShowMessage(const std::string& text) override { messages_.push_back(text); }

private:
    std::vector<std::string>& messages_;
};

// The report's pressure unit, converted exactly as the pressure table does.
double ReportPressure(double gfPerCm2, bool inMPa);

// One run from a data file's text (the window's defaults when there is no
// text): the text read by the data file's rules, the report written to memory
// and, when `reportFile` is given, section by section to it as well.
RunOutcome CalculateDataText(std::optional<std::string_view> dataText, char separator,
                             const RunOptions& options, ReportStore* reportFile = nullptr);

// One run from the sixteen field texts and the viscosity unit (0 gf.s/cm2,
// 1 Pa.s), as the window's fields hold them.
RunOutcome CalculateFields(const FieldTexts& fields, int unitIndex, char separator,
                           const RunOptions& options, ReportStore* reportFile = nullptr);

// What a melt goes into besides the calculation: design and bolts take any
// melt; the accuracy check measures the power-law sweep only.
enum class MeltUse { Accuracy };

// Why `fluid` cannot go into `use` (a melt that is not a power law), as
// every front end shows it; empty when it can.
std::string MeltRefusal(const FluidSelection& fluid, MeltUse use);

}  // namespace corvalith
