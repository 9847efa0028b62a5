#include "run/RunFitFluid.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "fluid/FitFigure.h"
#include "fluid/Materials.h"
#include "fluid/Melt.h"
#include "fluid/MeltFit.h"
#include "run/ExitCodes.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

const FitKeys CommandLineFitKeys = {"--model", "--shear-rate", "--range"};
const FitKeys PythonFitKeys = {"model", "shear_rate", "range"};

namespace {

std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string AbsolutePath(const std::string& name) {
    std::error_code ignored;
    const auto path = std::filesystem::absolute(name, ignored);
    return path.empty() ? name : path.string();
}

// "LOW:HIGH" into the fit's range; throws FluidError naming the key.
void ReadRange(const std::string& key, const std::string& text, FitOptions& options) {
    const auto colon = text.find(':');
    const auto bound = [&](const std::string& part) {
        try {
            const double value = TextToReal(part, '.');
            if (value > 0.0 && std::isfinite(value)) return value;
        } catch (const ArithmeticFault&) {
            throw FluidError(key + ": " + std::string(BeyondDoubleRange) + " (" + text + " given)");
        } catch (const CalculationError&) {
        }
        throw FluidError(key + ": \"" + text + "\" must be LOW:HIGH, two shear rates above zero");
    };
    if (colon == std::string::npos) bound("");
    options.LowShearRate = bound(text.substr(0, colon));
    options.HighShearRate = bound(text.substr(colon + 1));
    if (*options.LowShearRate > *options.HighShearRate)
        throw FluidError(key + ": LOW must not exceed HIGH (" + text + " given)");
}

double StandardShearRate(const std::string& key, const ChoiceNumber& given) {
    double rate = 0.0;
    if (given.Number) {
        rate = *given.Number;
        if (std::isinf(rate)) throw FluidError(key + ": " + BeyondDoubleRange);
    } else {
        try {
            rate = TextToReal(given.Text, '.');
        } catch (const ArithmeticFault&) {
            throw FluidError(key + ": " + std::string(BeyondDoubleRange) + " (" + given.Text +
                             " given)");
        } catch (const CalculationError&) {
            throw FluidError(key + ": \"" + given.Text + "\" is not a number");
        }
    }
    if (!ShearRateProblem(rate).empty()) throw FluidError(key + ": " + ShearRateProblem(rate));
    return rate;
}

std::string RowsLine(int rowsUsed, std::size_t rows, const std::string& file, int temperatures) {
    std::string line =
        std::to_string(rowsUsed) + " of " + std::to_string(rows) + " rows of " + AbsolutePath(file);
    if (temperatures > 0)
        line += " (" + std::to_string(temperatures) +
                (temperatures == 1 ? " temperature)" : " temperatures)");
    return line + '\n';
}

struct Fitted {
    std::string Text;
    Material Entry;
    bool Shifts = false;
    std::vector<std::string> Warnings;
};

Fitted FitOtherModel(const FitFluidJob& job, FitModel model,
                     const std::vector<ViscosityPoint>& points, const FitOptions& options,
                     const std::string& name, const std::string& source) {
    const MeltFitResult fit = [&] {
        try {
            return FitMelt(points, model, options);
        } catch (const FluidError& e) {
            throw FluidError(job.File + ": " + e.what());
        }
    }();
    Fitted out{
        {}, FittedMaterial(fit, name, source), fit.ActivationEnergy.has_value(), fit.Warnings};
    std::string& t = out.Text;
    t += "Fitted a " + std::string(FitModelName(model)) + " melt to " +
         RowsLine(fit.RowsUsed, points.size(), job.File, fit.Temperatures);
    if (fit.ReferenceTemperature)
        t += "Reference temperature: " + Figure(*fit.ReferenceTemperature) + " \u00b0C\n";
    for (const FittedParameter& p : fit.Parameters) {
        // Activation energy in kJ/mol as the power-law fit prints it.
        const double scale = p.Unit == "J/mol" ? 1000.0 : 1.0;
        const std::string unit = p.Unit == "J/mol" ? "kJ/mol" : p.Unit;
        t += p.Label + ": " + Figure(p.Value / scale) + " \u00b1 " +
             Figure(p.StandardError / scale) + (unit.empty() ? "" : " ") + unit + '\n';
    }
    if (!fit.ActivationEnergy)
        t += "Activation energy: not determined (rows at one temperature or none)\n";
    t += "Largest relative error: " + Fixed(fit.LargestRelativeError * 100.0, 2) + " %\n";
    return out;
}

Fitted FitPowerLawJob(const FitFluidJob& job, const std::vector<ViscosityPoint>& points,
                      const FitOptions& options, const std::string& name,
                      const std::string& source) {
    const PowerLawFitResult fit = FitPowerLaw(points, options);
    Fitted out{
        {}, FittedMaterial(fit, name, source), fit.ActivationEnergy.has_value(), fit.Warnings};
    std::string& t = out.Text;
    t += "Fitted to " + RowsLine(fit.RowsUsed, points.size(), job.File, fit.Temperatures);
    t += "Standard viscosity: " + Figure(fit.Fluid.StandardViscosity) + " Pa.s at " +
         Figure(fit.Fluid.StandardShearRate) + " 1/s";
    if (fit.ReferenceTemperature) t += " and " + Figure(*fit.ReferenceTemperature) + " \u00b0C";
    t += '\n';
    t += "Flow index: " + Figure(fit.Fluid.FlowIndex) + '\n';
    if (fit.ActivationEnergy) {
        t += "Activation energy: " + Figure(*fit.ActivationEnergy / 1000.0) + " kJ/mol\n";
    } else {
        t += "Activation energy: not determined (rows at one temperature or none)\n";
    }
    t += "Largest relative error: " + Fixed(fit.LargestRelativeError * 100.0, 2) + " %\n";
    return out;
}

}  // namespace

std::string FitPlotJson(const std::vector<ViscosityPoint>& rows, const Material& entry,
                        bool shiftsWithTemperature, const std::string& title) {
    return FitFigureJson(FitFigureOf(rows, entry, shiftsWithTemperature, title));
}

FitFluidOutcome RunFitFluid(const FitFluidJob& job, const FitKeys& keys) {
    FitFluidOutcome outcome;
    // Until the rows are read, a refusal is of the job's own values.
    outcome.ValueRefused = true;
    try {
        const bool powerLaw = job.Model.empty() || job.Model == "power-law";
        std::optional<FitModel> model;
        if (job.Model == "cross") model = FitModel::Cross;
        if (job.Model == "carreau-yasuda") model = FitModel::CarreauYasuda;
        if (!powerLaw && !model)
            throw FluidError(std::string(keys.Model) + ": \"" + job.Model +
                             "\" must be power-law, cross or carreau-yasuda");
        FitOptions options;
        if (job.ShearRate) {
            if (model)
                throw FluidError(std::string(keys.ShearRate) +
                                 ": only a power law has a standard shear rate");
            options.StandardShearRate = StandardShearRate(keys.ShearRate, *job.ShearRate);
        }
        if (!job.Range.empty()) ReadRange(keys.Range, job.Range, options);
        outcome.ValueRefused = false;
        const std::vector<ViscosityPoint> points = ReadViscosityCsv(job.File);
        const std::filesystem::path path(job.File);
        const std::string name = job.Name.empty() ? path.stem().string() : job.Name;
        const std::string source =
            "fitted by corvalith-cli fit-fluid to " + path.filename().string();
        Fitted fitted = model ? FitOtherModel(job, *model, points, options, name, source)
                              : FitPowerLawJob(job, points, options, name, source);
        outcome.EntryJson = MaterialJson(fitted.Entry);
        outcome.Text = fitted.Text + "Materials entry:\n" + outcome.EntryJson + '\n';
        for (const std::string& warning : fitted.Warnings)
            outcome.Messages.push_back("Warning: " + warning);
        if (job.Figure) {
            const std::string title =
                "Viscosity curve fitted to " + path.filename().string() + "  -  " +
                (fitted.Entry.Model ? ModelName(*fitted.Entry.Model) : "power-law");
            outcome.FigureJson =
                FitPlotJson(RowsToFit(points, options), fitted.Entry, fitted.Shifts, title);
        }
        outcome.Entry = std::move(fitted.Entry);
    } catch (const FluidError& e) {
        const bool valueRefused = outcome.ValueRefused;
        outcome = FitFluidOutcome{};
        outcome.ValueRefused = valueRefused;
        outcome.ExitCode = ExitInputRefused;
        outcome.Messages.push_back(e.what());
    }
    return outcome;
}

}  // namespace corvalith
