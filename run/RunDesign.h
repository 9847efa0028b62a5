#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/DesignJson.h"
#include "run/RunOutcome.h"

namespace corvalith {

// The outcome of one design as the command line reports it.
struct DesignOutcome {
    int ExitCode = ExitDone;
    // Every message in the order shown; for a design that cannot be made
    // "No design: " and the cause.
    std::vector<std::string> Messages;
    std::optional<DesignResults> Results;  // when ExitCode is ExitDone
};

// The design of a die from a data file's text (the window's defaults when
// there is no text), read by the data file's rules, with the fluid chosen by
// `options` as for a calculation; checked, with its robustness and nearest
// straight-taper data file. Every front end designs through here.
DesignOutcome DesignDataText(std::optional<std::string_view> dataText, char separator,
                             const RunOptions& options, const DesignOptions& design);

// The same design from the sixteen field texts (viscosity in Pa.s, "." as
// the separator) as the workbench holds them, with `fluid` in place of their
// power law when it gives a melt of another model.
DesignOutcome DesignFieldTexts(const FieldTexts& texts, const FluidSelection& fluid,
                               const DesignOptions& design);

}  // namespace corvalith
