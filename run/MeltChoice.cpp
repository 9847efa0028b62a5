#include "run/MeltChoice.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "fluid/FluidFields.h"
#include "fluid/Materials.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

const MeltKeys CommandLineMeltKeys = {.FromFile = "--fluid-from-file",
                                      .Material = "--material",
                                      .Entry = "--melt",
                                      .Temperature = "--temperature",
                                      .Viscosity = "--viscosity",
                                      .ShearRate = "--shear-rate",
                                      .FlowIndex = "--flow-index",
                                      .ModelNamePrefix = "material ",
                                      .ModelAdvice = "change its parameters in the materials file",
                                      .InfinityBeyondRange = false};
const MeltKeys PythonMeltKeys = {.FromFile = "fluid_from_file",
                                 .Material = "material",
                                 .Entry = "melt",
                                 .Temperature = "temperature",
                                 .Viscosity = "viscosity",
                                 .ShearRate = "shear_rate",
                                 .FlowIndex = "flow_index",
                                 .ModelNamePrefix = "",
                                 .ModelAdvice = "give its parameters in the melt",
                                 .InfinityBeyondRange = true};
// As Python's; a JSON number is refused quoting its own text, infinite or not.
const MeltKeys JsonMeltKeys = [] {
    MeltKeys keys = PythonMeltKeys;
    keys.InfinityBeyondRange = false;
    return keys;
}();

namespace {

using Json = nlohmann::json;

double NumberOf(const char* key, const ChoiceNumber& given, char separator, bool infinityBeyond,
                std::string (*problem)(double)) {
    const std::string k(key);
    double value = 0.0;
    std::string shown = given.Shown;
    if (given.Number) {
        value = *given.Number;
        if (infinityBeyond && std::isinf(value)) throw FluidError(k + ": " + BeyondDoubleRange);
    } else {
        shown = given.Text;
        try {
            value = TextToReal(given.Text, separator);
        } catch (const ArithmeticFault&) {
            throw FluidError(k + ": " + BeyondDoubleRange + " (" + shown + " given)");
        } catch (const CalculationError&) {
            throw FluidError(k + ": \"" + shown + "\" is not a number");
        }
    }
    const std::string wrong = problem(value);
    if (!wrong.empty())
        throw FluidError(k + ": " + wrong + (shown.empty() ? "" : " (" + shown + " given)"));
    return value;
}

std::string AnyTemperature(double value) {
    if (!std::isfinite(value) || value <= -ZeroCelsius) return "must lie above absolute zero";
    return {};
}

}  // namespace

Material ReadMeltEntry(std::string_view entryJson, const char* entryKey) {
    const std::string key(entryKey);
    std::string document;
    Json entry = Json::parse(entryJson.begin(), entryJson.end(), nullptr, false);
    if (entry.is_discarded()) {
        // The reader's own message for a text that is no JSON.
        document = R"({"materials": [)" + std::string(entryJson) + "]}";
    } else {
        if (!entry.is_object())
            throw FluidError(key + ": must be an object of a materials entry's keys");
        if (!entry.contains("name")) entry["name"] = "melt";
        // On one line, so that the reader's "melt:1: " can be told as "melt: ".
        document = Json{{"materials", Json::array({entry})}}.dump();
    }
    try {
        return ParseMaterials(document, key).front();
    } catch (const FluidError& e) {
        const std::string what = e.what();
        const std::string line = key + ":1: ";
        throw FluidError(what.rfind(line, 0) == 0 ? key + ": " + what.substr(line.size()) : what);
    }
}

FluidSelection ResolveMeltChoice(const MeltChoice& choice, const std::vector<Material>& materials,
                                 char separator, const MeltKeys& keys) {
    const std::string fromFile(keys.FromFile), material(keys.Material), entry(keys.Entry),
        temperatureKey(keys.Temperature);
    if (choice.FromFile && choice.MaterialName)
        throw FluidError(fromFile + ": excludes " + material);
    if (choice.FromFile && choice.EntryJson) throw FluidError(fromFile + ": excludes " + entry);
    if (choice.MaterialName && choice.EntryJson) throw FluidError(entry + ": excludes " + material);

    FluidSelection selection;
    selection.FromFile = choice.FromFile;
    std::optional<Material> chosen;
    if (choice.MaterialName) {
        const Material* found = FindMaterial(materials, *choice.MaterialName);
        if (found == nullptr) {
            std::string names;
            for (const Material& m : materials) names += (names.empty() ? "" : ", ") + m.Name;
            throw FluidError(material + ": no material named \"" + *choice.MaterialName +
                             "\" (there are: " + names + ")");
        }
        chosen = *found;
    } else if (choice.EntryJson) {
        chosen = ReadMeltEntry(*choice.EntryJson, keys.Entry);
    }
    if (chosen) {
        selection.Material = chosen->Name;
        selection.ShearRateRange = chosen->ShearRateRange;
        selection.TemperatureRange = chosen->TemperatureRange;
        if (choice.Temperature)
            selection.Temperature = NumberOf(keys.Temperature, *choice.Temperature, separator,
                                             keys.InfinityBeyondRange, AnyTemperature);
        try {
            if (chosen->Model) {
                selection.Entry = chosen->Model;
                selection.MeltTemperature =
                    selection.Temperature ? selection.Temperature : chosen->ReferenceTemperature;
                selection.Model = MeltOf(*chosen, selection.Temperature);
            } else {
                selection.Base = FluidOf(*chosen, selection.Temperature);
            }
        } catch (const FluidError& e) {
            // Without a temperature the message names the material itself.
            if (!selection.Temperature) throw;
            throw FluidError(temperatureKey + ": " + e.what());
        }
    } else if (choice.Temperature) {
        throw FluidError(temperatureKey + ": needs a material or a melt");
    }
    const struct {
        const char* Key;
        const std::optional<ChoiceNumber>& Given;
        std::optional<double>& Value;
        std::string (*Problem)(double);
    } powerLaw[] = {{keys.Viscosity, choice.Viscosity, selection.Viscosity, ViscosityProblem},
                    {keys.ShearRate, choice.ShearRate, selection.ShearRate, ShearRateProblem},
                    {keys.FlowIndex, choice.FlowIndex, selection.FlowIndex, FlowIndexProblem}};
    // A model's parameters come from its entry alone.
    for (const auto& p : powerLaw) {
        if (selection.Entry && p.Given)
            throw FluidError(std::string(p.Key) + ": " + keys.ModelNamePrefix + "\"" +
                             selection.Material + "\" is a " + ModelName(*selection.Entry) +
                             " melt; " + keys.ModelAdvice);
    }
    for (const auto& p : powerLaw) {
        if (p.Given)
            p.Value = NumberOf(p.Key, *p.Given, separator, keys.InfinityBeyondRange, p.Problem);
    }
    return selection;
}

}  // namespace corvalith
