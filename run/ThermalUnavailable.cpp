// The page's module offers no die temperatures yet: its run links this in
// place of run/RunThermal.cpp, which keeps the heat balances out of the
// module's download.

#include "design/DieDesign.h"
#include "run/DesignReport.h"
#include "run/RunOutcome.h"
#include "run/RunThermal.h"
#include "solver/Errors.h"

namespace corvalith {

void CalculateThermal(CalculationRecord& record, const InputFields& /*fields*/,
                      char /*separator*/, const FluidSelection& /*fluid*/,
                      const ThermalOptions& /*thermal*/, ReportStore& /*store*/,
                      MessageSink& messages) {
    messages.ShowMessage("die temperatures are not calculated in this build");
    record.Result.Outcome = CalculationOutcome::InputRefused;
}

ThermalMelt ThermalMeltFor(const ProblemData& /*pd*/, int /*unit*/,
                           const FluidSelection& /*fluid*/, const Material& /*law*/) {
    throw ThermalError("die temperatures are not calculated in this build");
}

void DesignWithTemperatures(DesignResults& /*run*/, const ProblemData& /*inputs*/, int /*unit*/,
                            const DesignOptions& /*options*/, const FluidSelection& /*fluid*/,
                            const ThermalOptions& /*thermal*/) {
    throw DesignRefused("die temperatures are not calculated in this build");
}

// No design here has die temperatures: these are never called with any.
std::string DesignTemperatureLines(const DesignTemperatures& /*thermal*/) { return {}; }
std::string DesignTemperatureCheckText(const DieDesign& /*design*/,
                                       const DesignTemperatures& /*thermal*/) {
    return {};
}
std::string DesignTemperatureCsvHeader() { return {}; }
std::string DesignTemperatureCsvRow(const DesignTemperatures& /*thermal*/,
                                    std::size_t /*segment*/) {
    return {};
}
std::string DesignJsonWithTemperatures(const DesignResults& results) {
    return DesignJsonText(results);
}

std::optional<ValueRange> ThermalWallShearRateSpan(const ProblemData& /*pd*/, const Melt& /*melt*/,
                                                   const ElementShifts& /*shifts*/) {
    return std::nullopt;
}

}  // namespace corvalith
