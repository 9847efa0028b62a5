/*
 * Turns the JSON text of a bolts job into the settings a run takes, refusing bad input with a
 * JobRefused that names the key. Parsing comes first, then a pass that turns away unknown keys,
 * then the values key by key, with checks on which keys exclude or need one another once those
 * values are read. Small readers treat a missing or null key as not given, so defaults stay in
 * place. Texts of files are passed on unparsed.
 */
#include "run/BoltsJob.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "report/Chars.h"
#include "run/JobJson.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

using Json = nlohmann::json;

std::string Shortest(double value) {
    char text[32];
    const auto [end, error] = ShortestChars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

[[noreturn]] void Refuse(const std::string& key, const std::string& what) {
    throw JobRefused(key + ": " + what);
}

// Absent, null and empty text count as not given; 0, false and an empty array count as given and
// go on to the checks of their key.
bool Given(const Json& json, const char* key) {
    return json.contains(key) && !json.at(key).is_null() &&
           !(json.at(key).is_string() && json.at(key).get_ref<const std::string&>().empty());
}

// A key's number: a JSON number, or a text read with the separator (min_turn
// also as a fraction, as the command line reads it); `rule` says what is
// wanted when `accepts` refuses it.
template <class Accepts>
std::optional<double> NumberOf(const Json& json, const char* key, char separator,
                               const Accepts& accepts, const char* rule) {
    if (!Given(json, key)) return std::nullopt;
    const Json& value = json.at(key);
    double number = 0.0;
    std::string given;
    if (value.is_number()) {
        number = value.get<double>();
        given = Shortest(number);
    } else if (value.is_string()) {
        given = value.get<std::string>();
        // For min_turn, "1/16" splits at the slash into 1 and 16 and gives 0.0625. The divisor
        // must be above zero, and the negated test also refuses a NaN. Under other keys a slash
        // goes to TextToReal with the rest of the text.
        const std::size_t slash = given.find('/');
        try {
            if (std::string(key) == "min_turn" && slash != std::string::npos) {
                const double divisor = TextToReal(given.substr(slash + 1), separator);
                if (!(divisor > 0.0)) Refuse(key, std::string(rule) + " (" + given + " given)");
                number = TextToReal(given.substr(0, slash), separator) / divisor;
            } else {
                number = TextToReal(given, separator);
            }
        } catch (const ArithmeticFault&) {
            Refuse(key, std::string(BeyondDoubleRange) + " (" + given + " given)");
        } catch (const CalculationError&) {
            Refuse(key, "\"" + given + "\" is not a number");
        }
    } else {
        Refuse(key, "must be a number");
    }
    // The finite test comes before the rule because infinity would pass one such as v > 0; a
    // fraction with a tiny divisor can overflow to it.
    if (!std::isfinite(number) || !accepts(number))
        Refuse(key, std::string(rule) + " (" + given + " given)");
    return number;
}

// Absent or null reads as false. Anything else must be a JSON boolean, so 1 or "true" is refused
// rather than taken as set.
bool Flag(const Json& json, const char* key) {
    if (!json.contains(key) || json.at(key).is_null()) return false;
    if (!json.at(key).is_boolean()) Refuse(key, "must be true or false");
    return json.at(key).get<bool>();
}

// A file's text as the run reads it, named by its key.
std::optional<BoltsFile> FileOf(const Json& json, const char* key) {
    if (!Given(json, key)) return std::nullopt;
    if (!json.at(key).is_string()) Refuse(key, "must be the file's text");
    BoltsFile file;
    file.Name = key;
    file.Shown = key;
    file.Text = json.at(key).get<std::string>();
    return file;
}

// The type test must come first: get<double>() throws the JSON library's own type error on a text
// or an array, where the callers want to refuse with the key. The bound itself is accepted.
bool Ratio(const Json& value) {
    return value.is_number() && std::isfinite(value.get<double>()) &&
           std::fabs(value.get<double>()) <= MaxInfluenceRatio;
}

// Keys the function below accepts. A new option has to be entered here as well as read there, or a
// job that uses it is refused as unknown.
constexpr const char* Keys[] = {
    "pitch",       "first",     "lead",    "transmission", "min_turn",       "interpolate",
    "neighbour",   "influence", "current", "measured",     "target",         "full_width",
    "sheet_width", "neck_in",   "trim",    "sensitivity",  "classic_targets"};

}  // namespace

BoltsSettings BoltsOptionsFromJson(std::string_view text, char separator) {
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw JobRefused("bolts: not a JSON object");
    // A misspelt key would otherwise leave its value quietly unused.
    for (const auto& item : json.items()) {
        bool known = false;
        for (const char* key : Keys) known = known || item.key() == key;
        if (!known) throw JobRefused("bolts: unknown key \"" + item.key() + "\"");
    }
    BoltsSettings o;
    BoltSettings& s = o.Bolts;
    // Value is a reference into s, so the loop below writes straight into the settings. A row ties
    // the JSON key to its range test, its message and whether it may be left out.
    const struct {
        const char* Key;
        BoltOption Option;
        double& Value;
        const char* Rule;
        bool Needed;
    } numbers[] = {
        {"pitch", BoltOption::Pitch, s.PitchMm, "must be a positive number of mm", true},
        {"first", BoltOption::First, s.FirstMm,
         "must be a number of mm from the inlet end (0 or more)", true},
        {"lead", BoltOption::Lead, s.LeadMm, "must be a positive number of mm per revolution",
         true},
        {"transmission", BoltOption::Transmission, s.Transmission, "must lie in (0, 1]", false},
        {"min_turn", BoltOption::MinTurn, s.MinTurn, "must be 0 or more turns", false},
    };
    // These defaults must be set before the loop, which overwrites them when the key is given; set
    // after it, they would wipe out the job's values.
    s.Transmission = 1.0;
    s.MinTurn = 1.0 / 16.0;
    for (const auto& n : numbers) {
        const auto value = NumberOf(
            json, n.Key, separator, [&n](double v) { return BoltOptionAccepts(n.Option, v); },
            n.Rule);
        if (value)
            n.Value = *value;
        else if (n.Needed)
            Refuse(n.Key, "must be given");
    }
    if (Given(json, "interpolate")) {
        const Json& value = json.at("interpolate");
        if (!value.is_string() || (value != "linear" && value != "cubic"))
            Refuse("interpolate", "must be \"linear\" or \"cubic\"");
        s.Interpolation =
            value == "cubic" ? LipInterpolation::MonotoneCubic : LipInterpolation::Linear;
    }

    if (Given(json, "neighbour")) {
        const Json& value = json.at("neighbour");
        const char* rule = "must be gap ratios R1[,R2,...] within +-10";
        std::vector<double> ratios;
        if (value.is_string()) {
            try {
                // The separator is not passed on: in this text a comma parts the ratios, so
                // "0.3,0.1" is two figures.
                ratios = ReadNeighbourRatios(value.get<std::string>(), "neighbour");
            } catch (const BoltOptionError&) {
                Refuse("neighbour",
                       std::string(rule) + " (" + value.get<std::string>() + " given)");
            }
            o.NeighbourText = value.get<std::string>();
        } else if (value.is_array() && !value.empty()) {
            for (const Json& r : value) {
                if (!Ratio(r)) Refuse("neighbour", rule);
                ratios.push_back(r.get<double>());
                // An array is also kept as text, in the form a text would have: [0.25, 0.1]
                // becomes "0.25,0.1". The comma is put in front from the second figure on.
                o.NeighbourText += (o.NeighbourText.empty() ? "" : ",") + Shortest(ratios.back());
            }
        } else {
            Refuse("neighbour", rule);
        }
        o.Neighbour = ratios;
        o.NeighbourName = "neighbour";
    }
    // An array is the matrix itself and is read here; anything else goes to FileOf, which takes a
    // text for the run to read and refuses other types.
    if (Given(json, "influence") && json.at("influence").is_array()) {
        Matrix matrix;
        for (const Json& row : json.at("influence")) {
            if (!row.is_array() || row.empty())
                Refuse("influence", "must be the matrix's rows, one array of numbers per bolt");
            matrix.emplace_back();
            for (const Json& r : row) {
                if (!Ratio(r)) Refuse("influence", "figures must lie within +-10");
                matrix.back().push_back(r.get<double>());
            }
        }
        // An empty array counts as given, so it reaches this point without a row.
        if (matrix.empty()) Refuse("influence", "must hold a row per bolt");
        o.InfluenceMatrix = matrix;
    } else {
        o.Influence = FileOf(json, "influence");
    }
    if (o.Neighbour && (o.Influence || o.InfluenceMatrix))
        Refuse("influence", "excludes neighbour");
    o.Current = FileOf(json, "current");
    o.Sensitivity = Flag(json, "sensitivity");
    o.ClassicTargets = Flag(json, "classic_targets");

    o.Measured = FileOf(json, "measured");
    o.Target = FileOf(json, "target");
    SheetMap& sheet = o.Sheet;
    sheet.FullWidth = Flag(json, "full_width");
    sheet.SheetWidthMm = NumberOf(
        json, "sheet_width", separator, [](double v) { return v > 0.0; },
        "must be a positive number of mm");
    sheet.NeckInMm = NumberOf(
        json, "neck_in", separator, [](double v) { return v >= 0.0; },
        "must be 0 or more mm per side");
    // The two widths above stay empty when not given, which the exclusion test below relies on;
    // trim has no such test and falls back to 0.
    sheet.TrimMm =
        NumberOf(
            json, "trim", separator, [](double v) { return v >= 0.0; }, "must be 0 or more mm")
            .value_or(0.0);
    if (!o.Measured) {
        for (const char* key : {"target", "full_width", "sheet_width", "neck_in", "trim"}) {
            // A flag set to false asks for nothing and passes, so a job may state full_width false
            // without measured; trim 0 is a number given and is refused.
            if (Given(json, key) && !(json.at(key).is_boolean() && !json.at(key).get<bool>()))
                Refuse(key, "maps a measured profile: it needs measured");
        }
    }
    if (sheet.SheetWidthMm && sheet.NeckInMm) Refuse("neck_in", "excludes sheet_width");
    if (o.Measured && o.ClassicTargets) Refuse("classic_targets", "excludes measured");
    return o;
}

}  // namespace corvalith
