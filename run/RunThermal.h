#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafile/DataFile.h"
#include "fluid/Fluid.h"
#include "report/ReportSections.h"
#include "report/ReportStore.h"
#include "thermal/DieTemperature.h"

namespace corvalith {

struct CalculationRecord;
struct DesignOptions;
struct DesignResults;
struct FluidSelection;
class MessageSink;

// The die temperatures a run is asked for: the thermal input and the
// material whose temperature law the melt follows.
struct ThermalOptions {
    ThermalInput Input;
    Material Law;
    // How the walls were given, for the report: "adiabatic", "220" or the zones file.
    std::string WallsGiven;
    // For a view that recalculates on every edit: the first solve starts from
    // these temperatures (a neighbouring run's network before adjustment),
    // and the isothermal inlet pressure before adjustment, which such a view
    // does not show, may be left at 0.
    const ThermalNetwork* Start = nullptr;
    bool IsothermalBeforeAdjustment = true;
};

// What a thermal run leaves beside the classic state.
struct ThermalRecord {
    ThermalInput Input;
    ThermalNetwork First;  // before adjustment
    ThermalNetwork End;    // after adjustment
    // The same die and melt at the inlet temperature throughout, Pa.
    double IsothermalInletPressureFirst = 0.0;
    double IsothermalInletPressureEnd = 0.0;
};

// The thermal calculation written in the classic report's sections, as the
// melt network's run writes them: the network solved with the die
// temperatures (settled), then its lips adjusted around them.
void CalculateThermal(CalculationRecord& record, const InputFields& fields, char separator,
                      const FluidSelection& fluid, const ThermalOptions& thermal,
                      ReportStore& store, MessageSink& messages);

// The melt a thermal run calculates with: the fluid options' melt, or the
// power law of the fields `pd` read, with the material's temperature law.
// Throws ThermalError when the material has none.
ThermalMelt ThermalMeltFor(const ProblemData& pd, int unitIndex, const FluidSelection& fluid,
                           const Material& law);

// The design of run/RunDesign.h with die temperatures: run.Design made for
// them (thermal/ThermalDesign.h) and run.Thermal filled in; `inputs` as
// ReadInputFields leaves them. Throws DesignRefused, ThermalError.
void DesignWithTemperatures(DesignResults& run, const ProblemData& inputs, int unitIndex,
                            const DesignOptions& options, const FluidSelection& fluid,
                            const ThermalOptions& thermal);

// The lowest and highest wall shear rate (1/s) of a thermal run of a melt
// that is not a power law, each element at its own temperature: an element
// at shift a passes its flow at the stress the inlet melt has at a times it,
// and so at that melt's rate divided by a (a power law's rates do not depend
// on temperature: WallShearRateSpan). Flows and lengths as WallShearRateSpan
// takes them; empty when an element has no positive flow.
std::optional<ValueRange> ThermalWallShearRateSpan(const ProblemData& pd, const Melt& melt,
                                                   const ElementShifts& shifts);

// The input section's lines of a melt that is not a power law (RunOutcome.cpp).
std::vector<InputLineText> MeltInputLines(const FluidSelection& fluid, char sep);

// The stages the thermal run shares with a melt's (RunOutcome.cpp), on
// record.End: the first settlement's results, summary and pressures written
// and the state kept as record.FirstSettlement; after the adjustment the mid
// flows and retention times, then the end's results, summary and pressures.
// False when the report could not be written.
bool WriteFirstSettlement(CalculationRecord& record, int unitIndex, char separator,
                          ReportStore& store);
bool WriteAdjustedEnd(CalculationRecord& record, int unitIndex, char separator, ReportStore& store);

}  // namespace corvalith
