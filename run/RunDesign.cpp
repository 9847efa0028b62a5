#include "run/RunDesign.h"

#include <cstdio>

#include "fluid/Fluid.h"
#include "fluid/Melt.h"
#include "solver/Errors.h"
#include "solver/Stages.h"

namespace corvalith {

namespace {

// The fluid as the fields give it, and what chose it.
std::string FluidText(const InputFields& fields, const FluidSelection& fluid) {
    std::string text = fluid.Model
                           ? MeltParameters(*fluid.Model)
                           : fields.Texts[13] + (fields.UnitIndex == 1 ? " Pa.s" : " gf.s/cm2") +
                                 " at " + fields.Texts[14] + " 1/s, flow index " + fields.Texts[15];
    if (!fluid.Material.empty()) {
        text += " (material " + fluid.Material;
        if (const auto temperature = fluid.Model ? fluid.MeltTemperature : fluid.Temperature) {
            char degrees[64];
            std::snprintf(degrees, sizeof degrees, "%g", *temperature);
            text += std::string(" at ") + degrees + " \u00b0C";
        }
        text += ")";
    }
    return text;
}

// The design of the fields as the data file and fluid left them.
void DesignFields(const InputFields& fields, char separator, const FluidSelection& fluid,
                  const DesignOptions& design, DesignOutcome& outcome,
                  const ThermalOptions* thermal = nullptr) {
    CollectedMessages messages(outcome.Messages);
    DesignResults run;
    run.Fluid = FluidText(fields, fluid);
    try {
        ProblemData inputs;
        const InputCheck check = ReadInputFields(fields.Texts, fields.UnitIndex, separator, inputs);
        if (check != InputCheck::Accepted) {
            messages.ShowMessage(InputCheckMessage(check));
            return;
        }
        if (thermal != nullptr)
            DesignWithTemperatures(run, inputs, fields.UnitIndex, design, fluid, *thermal);
        else
            run.Design =
                fluid.Model ? DesignDie(inputs, design, *fluid.Model) : DesignDie(inputs, design);
        run.Check = CheckDesign(run.Design);
        if (design.Path == ManifoldPath::Straight) run.AsBuilt = CheckAsBuiltInclined(run.Design);
        run.Robustness = DesignRobustness(run.Design, RobustnessFlowIndices());
        run.DataFile = NearestDataFile(run.Design, fields, separator);
    } catch (const ConversionError& e) {
        messages.ShowMessage(e.BoxText());
        return;
    } catch (const DesignRefused& e) {
        messages.ShowMessage(std::string("No design: ") + e.what());
        return;
    } catch (const ThermalError& e) {
        messages.ShowMessage(std::string("No design: ") + e.what());
        return;
    } catch (const ArithmeticFault& e) {
        messages.ShowMessage(e.BoxText());
        if (!e.Explanation().empty()) messages.ShowMessage(e.Explanation());
        outcome.ExitCode = ExitArithmeticFault;
        return;
    }
    outcome.ExitCode = ExitDone;
    outcome.Results = std::move(run);
}

}  // namespace

DesignOutcome DesignFieldTexts(const FieldTexts& texts, const FluidSelection& fluid,
                               const DesignOptions& design) {
    DesignOutcome outcome;
    outcome.ExitCode = ExitInputRefused;
    InputFields fields = DefaultInputFields('.');
    fields.Texts = texts;
    fields.UnitIndex = 1;
    DesignFields(fields, '.', fluid, design, outcome);
    return outcome;
}

DesignOutcome DesignDataText(std::optional<std::string_view> dataText, char separator,
                             const RunOptions& options, const DesignOptions& design) {
    DesignOutcome outcome;
    outcome.ExitCode = ExitInputRefused;
    CollectedMessages messages(outcome.Messages);
    InputFields fields = DefaultInputFields(separator);
    PrepareFluidFields(options.Fluid, fields);
    if (dataText &&
        !ApplyDataLines(DataLinesFromText(*dataText), options.DataFileName, fields, messages))
        return outcome;
    try {
        ApplyFluidSelection(options.Fluid, fields, separator);
    } catch (const FluidError& e) {
        messages.ShowMessage(e.what());
        return outcome;
    }
    DesignFields(fields, separator, options.Fluid, design, outcome,
                 options.Thermal ? &*options.Thermal : nullptr);
    return outcome;
}

}  // namespace corvalith
