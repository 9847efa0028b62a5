#include "run/RunMaterials.h"

#include <cstdio>
#include <utility>

#include "fluid/Materials.h"
#include "fluid/Melt.h"
#include "run/ExitCodes.h"
#include "run/JobJson.h"

namespace corvalith {

namespace {

std::string Short(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

MaterialsOutcome MaterialsOutcomeOf(std::vector<Material> materials) {
    MaterialsOutcome outcome;
    outcome.Materials = std::move(materials);
    for (const Material& m : outcome.Materials) outcome.Text += MaterialLine(m) + '\n';
    outcome.Json = MaterialsJson(outcome.Materials);
    return outcome;
}

MaterialsOutcome RunMaterials(const MaterialsJob& job) {
    std::string problem;
    MaterialsOutcome outcome = MaterialsOutcomeOf(LoadMaterials(job.MaterialsFile, problem));
    if (!problem.empty()) {
        outcome.Messages.push_back("Materials file not used: " + problem);
        outcome.ExitCode = ExitInputRefused;
    }
    return outcome;
}

std::string MaterialLine(const Material& m) {
    std::string line = m.Name + ": " +
                       (m.Model ? MeltParameters(*m.Model)
                                : Short(m.Fluid.StandardViscosity) + " Pa.s at " +
                                      Short(m.Fluid.StandardShearRate) + " 1/s, flow index " +
                                      Short(m.Fluid.FlowIndex));
    if (m.ReferenceTemperature) line += ", at " + Short(*m.ReferenceTemperature) + " °C";
    const bool ownLaw = m.Model && std::holds_alternative<CrossWlfMelt>(*m.Model);
    switch (m.Shift.Law) {
        case ShiftLaw::None: line += ownLaw ? "" : "; no temperature shift"; break;
        case ShiftLaw::Exponential:
            line += "; shift exp(-" + Short(m.Shift.Coefficient) + " 1/°C * (T - Tref))";
            break;
        case ShiftLaw::Arrhenius:
            line +=
                "; shift Arrhenius, E = " + Short(m.Shift.ActivationEnergy / 1000.0) + " kJ/mol";
            break;
    }
    line += "; source: " + (m.Source.empty() ? std::string("none given") : m.Source);
    return line;
}

}  // namespace corvalith
