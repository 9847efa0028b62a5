// The WebAssembly module of the web page: one calculation per call, the same
// run the command line makes.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <optional>
#include <string>
#include <vector>

#include "run/BoltsJob.h"
#include "run/DesignReport.h"
#include "run/JobJson.h"
#include "run/MeltChoice.h"
#include "run/RunDesign.h"
#include "run/RunMaterials.h"
#include "run/RunOutcome.h"

namespace {

using emscripten::val;

// A JavaScript string arrives as UTF-8, while a Uint8Array is copied byte for byte, so a file in
// another encoding keeps its bytes. Any other value, null and undefined included, gives "", which
// the calculating functions turn into std::nullopt.
std::string Bytes(const val& data) {
    if (data.isString()) return data.as<std::string>();
    if (data.instanceof (val::global("Uint8Array"))) {
        const auto bytes = emscripten::convertJSArrayToNumberVector<unsigned char>(data);
        return {bytes.begin(), bytes.end()};
    }
    return {};
}

// Only a text of exactly one byte is taken, so "," gives ','. An empty text, a longer one or a
// character of several UTF-8 bytes falls back to '.'.
char Separator(const std::string& separator) { return separator.size() == 1 ? separator[0] : '.'; }

val Floats(const std::vector<double>& values) {
    static const val array = val::global("Float64Array");
    return array.new_(val(emscripten::typed_memory_view(values.size(), values.data())));
}

// A long text decoded straight from the module's memory: what embind does
// for a std::string, without its copy and its loop over every byte.
val Text(const std::string& text) {
    static const val decoder = val::global("TextDecoder").new_(std::string("utf-8"));
    return decoder.call<val>(
        "decode", val(emscripten::typed_memory_view(
                      text.size(), reinterpret_cast<const unsigned char*>(text.data()))));
}

val Strings(const std::vector<std::string>& texts) {
    val list = val::array();
    for (const auto& text : texts) list.call<void>("push", text);
    return list;
}

void PutTable(val& out, const corvalith::SegmentTable& table, bool after) {
    out.set(after ? "lipOpeningAfter" : "lipOpeningBefore", Floats(table.LipOpening));
    out.set(after ? "outflowAfter" : "outflowBefore", Floats(table.Outflow));
    out.set(after ? "flowDeviationAfter" : "flowDeviationBefore", Floats(table.FlowDeviation));
    out.set(after ? "inletSidePressureAfter" : "inletSidePressureBefore",
            Floats(table.InletSidePressure));
    out.set(after ? "middlePressureAfter" : "middlePressureBefore", Floats(table.MiddlePressure));
    out.set(after ? "slit2EntryPressureAfter" : "slit2EntryPressureBefore",
            Floats(table.Slit2EntryPressure));
    out.set(after ? "lipEntryPressureAfter" : "lipEntryPressureBefore",
            Floats(table.LipEntryPressure));
}

val Outcome(const corvalith::RunOutcome& run) {
    val out = val::object();
    out.set("exitCode", run.ExitCode);
    out.set("report", Text(run.Report));
    out.set("messages", Strings(run.Messages));
    // The melt's plausibility warnings the command line prints on standard error.
    out.set("warnings", Strings(run.Record.Warnings));
    out.set("pressureUnit", run.PressureUnit);
    out.set("totalPressure", run.TotalPressure);
    out.set("uniformityBefore", run.UniformityBefore);
    out.set("position",
            Floats(run.Before.Position.empty() ? run.After.Position : run.Before.Position));
    PutTable(out, run.Before, false);
    PutTable(out, run.After, true);
    out.set("retentionTime", Floats(run.After.RetentionTime));
    // {low, high} (1/s) once the calculation finished, as the command line's JSON has it.
    val span = val::null();
    if (run.Record.WallShearRates) {
        span = val::object();
        span.set("low", run.Record.WallShearRates->Low);
        span.set("high", run.Record.WallShearRates->High);
    }
    out.set("wallShearRates", span);
    return out;
}

// A data file's text (a string, or its bytes as a Uint8Array); "" for the
// window's defaults.
val CalculateNamed(const val& data, const std::string& separator, const std::string& name) {
    // The options of the call below take a string_view, which owns nothing, so this text has to be
    // a named local that lives until the calculation returns.
    const std::string text = Bytes(data);
    corvalith::RunOptions options;
    if (!name.empty()) options.DataFileName = name;
    return Outcome(corvalith::CalculateDataText(
        text.empty() ? std::nullopt : std::optional<std::string_view>(text), Separator(separator),
        options));
}

val Calculate(const val& data, const std::string& separator) {
    return CalculateNamed(data, separator, "");
}

// A missing key and an explicit null both mean "not given". Zero is a value like any other and
// goes on to the range check.
std::optional<double> Number(const val& options, const char* key) {
    const val v = options[key];
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    return v.as<double>();
}

val Refused(const std::string& message) {
    corvalith::RunOutcome refused;
    refused.ExitCode = corvalith::ExitInputRefused;
    refused.Messages.push_back(message);
    return Outcome(refused);
}

// With the options of the command line: {name, viscosity, shearRate,
// flowIndex, fluidFromFile, converged}. A value out of range is refused as
// the command line refuses it, with exit code 1.
val CalculateWith(const val& data, const std::string& separator, const val& given) {
    corvalith::RunOptions options;
    const val name = given["name"];
    if (name.isString()) options.DataFileName = name.as<std::string>();
    corvalith::MeltChoice choice;
    choice.FromFile = given["fluidFromFile"].isTrue();
    options.Converged = given["converged"].isTrue();
    const struct {
        const char* Key;
        std::optional<corvalith::ChoiceNumber>& Value;
    } numbers[] = {{"viscosity", choice.Viscosity},
                   {"shearRate", choice.ShearRate},
                   {"flowIndex", choice.FlowIndex}};
    for (const auto& n : numbers) {
        if (const auto value = Number(given, n.Key)) n.Value = corvalith::ChoiceNumber::Of(*value);
    }
    // Refused as the command line refuses these options, naming them.
    try {
        options.Fluid =
            corvalith::ResolveMeltChoice(choice, {}, '.', corvalith::CommandLineMeltKeys);
    } catch (const corvalith::FluidError& e) {
        return Refused(e.what());
    }
    const std::string text = Bytes(data);
    return Outcome(corvalith::CalculateDataText(
        text.empty() ? std::nullopt : std::optional<std::string_view>(text), Separator(separator),
        options));
}

// The sixteen field texts as the window holds them, and the viscosity unit.
val CalculateFields(const val& fields, int unitIndex, const std::string& separator) {
    corvalith::FieldTexts texts;
    const auto given = emscripten::vecFromJSArray<std::string>(fields);
    // The shorter length decides: with three texts given, only fields 0 to 2 are set and the rest
    // stay as constructed; surplus texts are ignored.
    for (std::size_t k = 0; k < texts.size() && k < given.size(); ++k) texts[k] = given[k];
    return Outcome(corvalith::CalculateFields(texts, unitIndex, Separator(separator),
                                              corvalith::RunOptions{}));
}

// What loading a data file leaves in the window's fields, as the window
// loads it: {ok, fields, unitIndex, messages}.
val LoadDataFile(const val& data, const std::string& name, const std::string& separator) {
    // Gathers the messages in the order they are raised, so they can be returned to the page
    // together.
    class Collected final : public corvalith::MessageSink {
    public:
        void ShowMessage(const std::string& text) override { texts.push_back(text); }
        std::vector<std::string> texts;
    } messages;
    // Loading starts from the defaults, so a field that the data lines leave alone keeps its
    // default text. The fields are returned whether or not ok is true.
    corvalith::InputFields fields = corvalith::DefaultInputFields(Separator(separator));
    const bool ok = corvalith::ApplyDataLines(corvalith::DataLinesFromText(Bytes(data)), name,
                                              fields, messages);
    val out = val::object();
    out.set("ok", ok);
    out.set("fields", Strings({fields.Texts.begin(), fields.Texts.end()}));
    out.set("unitIndex", fields.UnitIndex);
    out.set("messages", Strings(messages.texts));
    return out;
}

corvalith::InputFields Fields(const val& fields, int unitIndex, char separator) {
    corvalith::InputFields given = corvalith::DefaultInputFields(separator);
    const auto texts = emscripten::vecFromJSArray<std::string>(fields);
    for (std::size_t k = 0; k < given.Texts.size() && k < texts.size(); ++k)
        given.Texts[k] = texts[k];
    given.UnitIndex = unitIndex;
    return given;
}

// The built-in materials as JSON (run/JobJson.h says what each holds): the
// page reads no materials file.
std::string Materials() {
    return corvalith::MaterialsOutcomeOf(corvalith::BuiltInMaterials()).Json;
}

// The fields' calculation with a melt chosen as JSON (run/JobJson.h); "{}"
// keeps the fields' fluid, as the window does.
val CalculateMelt(const val& fields, int unitIndex, const std::string& separatorText,
                  const std::string& melt) {
    const char separator = Separator(separatorText);
    corvalith::RunOptions options;
    try {
        options.Fluid =
            corvalith::MeltChoiceFromJson(melt, corvalith::BuiltInMaterials(), separator);
    } catch (const corvalith::FluidError& e) {
        return Refused(e.what());
    }
    const corvalith::InputFields given = Fields(fields, unitIndex, separator);
    return Outcome(corvalith::CalculateFields(given.Texts, unitIndex, separator, options));
}

// The viscosity (Pa.s) of the chosen melt at each shear rate (1/s):
// {viscosity: Float64Array, parameters, message}; no values and the message when the
// melt cannot be used.
val ViscosityCurve(const val& fields, int unitIndex, const std::string& separatorText,
                   const std::string& melt, const val& rates) {
    const char separator = Separator(separatorText);
    val out = val::object();
    std::vector<double> viscosity;
    try {
        const corvalith::Melt chosen = corvalith::ChosenMelt(
            corvalith::MeltChoiceFromJson(melt, corvalith::BuiltInMaterials(), separator),
            Fields(fields, unitIndex, separator), separator);
        for (const double rate : emscripten::convertJSArrayToNumberVector<double>(rates))
            viscosity.push_back(corvalith::Viscosity(chosen, rate));
        out.set("parameters", corvalith::MeltParameters(chosen));
        out.set("message", std::string());
    } catch (const std::exception& e) {
        viscosity.clear();
        out.set("parameters", std::string());
        out.set("message", std::string(e.what()));
    }
    out.set("viscosity", Floats(viscosity));
    return out;
}

// The design of the fields' die with the chosen melt, as corvalith-cli
// design makes it: {exitCode, messages, report, csv, json, dataFile}; the
// texts empty when no design was made.
val Design(const val& fields, int unitIndex, const std::string& separatorText,
           const std::string& melt, const std::string& design) {
    const char separator = Separator(separatorText);
    corvalith::DesignOutcome outcome;
    outcome.ExitCode = corvalith::ExitInputRefused;
    corvalith::RunOptions options;
    options.DataFileName = "the page's fields";
    try {
        options.Fluid =
            corvalith::MeltChoiceFromJson(melt, corvalith::BuiltInMaterials(), separator);
        const corvalith::DesignOptions chosen = corvalith::DesignOptionsFromJson(design, separator);
        outcome =
            corvalith::DesignDataText(corvalith::DataFileText(Fields(fields, unitIndex, separator)),
                                      separator, options, chosen);
    } catch (const std::runtime_error& e) {
        outcome.Messages.push_back(e.what());
    }
    val out = val::object();
    out.set("exitCode", outcome.ExitCode);
    out.set("messages", Strings(outcome.Messages));
    const auto* r = outcome.Results ? &*outcome.Results : nullptr;
    out.set("report", Text(r ? corvalith::DesignReportText(*r) : std::string()));
    out.set("csv", Text(r ? corvalith::DesignCsvText(r->Design) : std::string()));
    out.set("json", Text(r ? corvalith::DesignJsonText(*r) : std::string()));
    out.set("dataFile", Text(r ? r->DataFile.Text : std::string()));
    return out;
}

// The lip-bolt schedule of the fields' die with the chosen melt, as
// corvalith-cli bolts makes it, the options as JSON (run/BoltsJob.h):
// {exitCode, messages, table, csv, json}; the texts empty when no schedule
// was made.
val Bolts(const val& fields, int unitIndex, const std::string& separatorText,
          const std::string& melt, const std::string& bolts) {
    const char separator = Separator(separatorText);
    corvalith::BoltsOutcome outcome;
    try {
        corvalith::BoltsJob job;
        job.Separator = separator;
        job.Options.DataFileName = "the page's fields";
        job.Options.Fluid =
            corvalith::MeltChoiceFromJson(melt, corvalith::BuiltInMaterials(), separator);
        job.Bolts = corvalith::BoltsOptionsFromJson(bolts, separator);
        job.DataText = corvalith::DataFileText(Fields(fields, unitIndex, separator));
        outcome = corvalith::RunBolts(job);
    } catch (const std::runtime_error& e) {
        outcome.ExitCode = corvalith::ExitInputRefused;
        outcome.Messages.push_back(e.what());
    }
    val out = val::object();
    out.set("exitCode", outcome.ExitCode);
    out.set("messages", Strings(outcome.Messages));
    out.set("table", Text(outcome.Table));
    out.set("csv", Text(outcome.Csv));
    out.set("json", Text(outcome.Json));
    return out;
}

val Defaults(const std::string& separator) {
    const corvalith::FieldTexts texts = corvalith::DefaultFieldTexts(Separator(separator));
    return Strings({texts.begin(), texts.end()});
}

val Labels() { return Strings({corvalith::FieldLabels.begin(), corvalith::FieldLabels.end()}); }

}  // namespace

EMSCRIPTEN_BINDINGS(corvalith) {
    emscripten::function("calculate", &Calculate);
    // The same with the data file's name for the message naming it.
    emscripten::function("calculateNamed", &CalculateNamed);
    emscripten::function("calculateWith", &CalculateWith);
    emscripten::function("calculateFields", &CalculateFields);
    emscripten::function("loadDataFile", &LoadDataFile);
    emscripten::function("defaultFields", &Defaults);
    emscripten::function("fieldLabels", &Labels);
    emscripten::function("materials", &Materials);
    emscripten::function("calculateMelt", &CalculateMelt);
    emscripten::function("viscosityCurve", &ViscosityCurve);
    emscripten::function("design", &Design);
    emscripten::function("bolts", &Bolts);
}
