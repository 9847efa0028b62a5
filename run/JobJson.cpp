#include "run/JobJson.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "fluid/FluidFields.h"
#include "report/Chars.h"
#include "run/MeltChoice.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

using Json = nlohmann::json;

template <class Refusal>
Json Object(std::string_view text, const char* what) {
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw Refusal(std::string(what) + ": not a JSON object");
    return json;
}

// A key's number: a JSON number, or a text as a field holds it.
template <class Refusal>
std::optional<double> NumberOf(const Json& object, const char* key, char separator,
                               std::string (*problem)(double)) {
    if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
    const Json& value = object.at(key);
    double number = 0.0;
    std::string given;
    if (value.is_number()) {
        number = value.get<double>();
        char text[32];
        const auto [end, error] = ShortestChars(text, text + sizeof text, number);
        given = error == std::errc() ? std::string(text, end) : std::string();
    } else if (value.is_string()) {
        given = value.get<std::string>();
        if (given.empty()) return std::nullopt;
        try {
            number = TextToReal(given, separator);
        } catch (const ArithmeticFault&) {
            throw Refusal(std::string(key) + ": " + BeyondDoubleRange + " (" + given + " given)");
        } catch (const CalculationError&) {
            throw Refusal(std::string(key) + ": \"" + given + "\" is not a number");
        }
    } else {
        throw Refusal(std::string(key) + ": must be a number");
    }
    const std::string wrong = problem(number);
    if (!wrong.empty()) throw Refusal(std::string(key) + ": " + wrong + " (" + given + " given)");
    return number;
}

std::string AnyNumber(double value) {
    return std::isfinite(value) ? std::string() : std::string("must be a finite number");
}

std::string Text(const Json& object, const char* key, const std::string& otherwise) {
    if (!object.contains(key) || object.at(key).is_null()) return otherwise;
    if (!object.at(key).is_string()) throw JobRefused(std::string(key) + ": must be a text");
    return object.at(key).get<std::string>();
}

// A key's number as the resolver reads it: a JSON number (quoted as its
// shortest text), or a text as a field holds it.
std::optional<ChoiceNumber> ChoiceNumberOf(const Json& object, const char* key) {
    if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
    const Json& value = object.at(key);
    if (value.is_number()) {
        const double number = value.get<double>();
        char text[32];
        const auto [end, error] = ShortestChars(text, text + sizeof text, number);
        return ChoiceNumber::Of(number,
                                error == std::errc() ? std::string(text, end) : std::string());
    }
    if (value.is_string()) {
        std::string given = value.get<std::string>();
        if (given.empty()) return std::nullopt;
        return ChoiceNumber::Typed(std::move(given));
    }
    throw FluidError(std::string(key) + ": must be a number");
}

}  // namespace

FluidSelection MeltChoiceFromJson(std::string_view text, const std::vector<Material>& materials,
                                  char separator) {
    const Json json = Object<FluidError>(text, "melt");
    // A misspelt key would otherwise leave its value quietly unused.
    for (const auto& item : json.items()) {
        const std::string& key = item.key();
        if (key != "material" && key != "melt" && key != "temperature" && key != "viscosity" &&
            key != "shear_rate" && key != "flow_index")
            throw FluidError("melt: unknown key \"" + key + "\"");
    }
    MeltChoice choice;
    if (json.contains("material")) {
        const Json& name = json.at("material");
        choice.MaterialName = name.is_string() ? name.get<std::string>() : std::string();
    }
    if (json.contains("melt")) choice.EntryJson = json.at("melt").dump();
    choice.Temperature = ChoiceNumberOf(json, "temperature");
    choice.Viscosity = ChoiceNumberOf(json, "viscosity");
    choice.ShearRate = ChoiceNumberOf(json, "shear_rate");
    choice.FlowIndex = ChoiceNumberOf(json, "flow_index");
    return ResolveMeltChoice(choice, materials, separator, JsonMeltKeys);
}

Melt ChosenMelt(const FluidSelection& choice, const InputFields& fields, char separator) {
    if (choice.Model) return *choice.Model;
    InputFields chosen = fields;
    ApplyFluidSelection(choice, chosen, separator);
    PowerLawFluid fluid;
    try {
        fluid = FluidOfFields(chosen.Texts, chosen.UnitIndex, separator);
    } catch (const ConversionError& e) {
        throw FluidError(e.BoxText());
    }
    const std::string wrong = MeltProblem(Melt(fluid));
    if (!wrong.empty()) throw FluidError(wrong);
    return fluid;
}

DesignOptions DesignOptionsFromJson(std::string_view text, char separator) {
    const Json json = Object<JobRefused>(text, "design");
    DesignOptions options;
    const std::string manifold = Text(json, "manifold", "taper");
    if (manifold != "taper" && manifold != "constant-shear")
        throw JobRefused("manifold: must be \"taper\" or \"constant-shear\"");
    options.Manifold = manifold == "taper" ? ManifoldRule::Taper : ManifoldRule::ConstantShear;
    const std::string path = Text(json, "path", "straight");
    if (path != "straight" && path != "inclined")
        throw JobRefused("path: must be \"straight\" or \"inclined\"");
    options.Path = path == "straight" ? ManifoldPath::Straight : ManifoldPath::Inclined;
    options.Slit1End = NumberOf<JobRefused>(json, "slit1_end", separator, AnyNumber);
    if (const auto mpa = NumberOf<JobRefused>(json, "inlet_pressure", separator, AnyNumber))
        options.InletPressure = *mpa / MpaPerGfCm2;
    if (options.Slit1End && options.InletPressure)
        throw JobRefused("inlet_pressure: excludes slit1_end (the design has one anchor)");
    options.RadiusMin = NumberOf<JobRefused>(json, "radius_min", separator, AnyNumber);
    options.RadiusInlet = NumberOf<JobRefused>(json, "radius_inlet", separator, AnyNumber);
    if (options.Manifold == ManifoldRule::Taper && (options.RadiusMin || options.RadiusInlet))
        throw JobRefused("radius_min and radius_inlet apply to the constant-shear manifold");
    return options;
}

std::string MaterialsJson(const std::vector<Material>& materials) {
    Json list = Json::array();
    for (const Material& m : materials) {
        Json entry = {
            {"name", m.Name},
            {"model", m.Model ? ModelName(*m.Model) : "power-law"},
            {"parameters", m.Model ? MeltParameters(*m.Model) : MeltParameters(Melt(m.Fluid))},
            {"source", m.Source},
            {"entry", Json::parse(MaterialJson(m))}};
        if (m.ReferenceTemperature) entry["reference_temperature"] = *m.ReferenceTemperature;
        if (m.TemperatureRange)
            entry["temperature_range"] = {m.TemperatureRange->Low, m.TemperatureRange->High};
        if (m.ShearRateRange)
            entry["shear_rate_range"] = {m.ShearRateRange->Low, m.ShearRateRange->High};
        entry["shifts"] = m.Shift.Law != ShiftLaw::None ||
                          (m.Model && std::holds_alternative<CrossWlfMelt>(*m.Model));
        list.push_back(entry);
    }
    return list.dump() + "\n";
}

}  // namespace corvalith
