#include "fluid/Materials.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "fluid/Melt.h"
#include "report/InputFile.h"

namespace corvalith {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A character iterator that remembers how far the parser has read, so that
// an entry or key can be given its line.
class CountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, const char* start, std::size_t* read)
        : at_(at), start_(start), read_(read) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        *read_ = static_cast<std::size_t>(at_ - start_);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char* start_;
    std::size_t* read_;
};

// Lines of the entries of "materials" and of their keys ("temperature_shift.law"
// for a key inside the shift).
class LineLocator : public nlohmann::json_sax<Json> {
public:
    LineLocator(std::string_view text, const std::size_t* read) : text_(text), read_(read) {}

    int EntryLine(std::size_t entry) const { return entry < entries_.size() ? entries_[entry] : 1; }
    int KeyLine(std::size_t entry, const std::string& key) const {
        const auto found = keys_.find({entry, key});
        return found == keys_.end() ? EntryLine(entry) : found->second;
    }

    bool null() override { return Value(); }
    bool boolean(bool /*value*/) override { return Value(); }
    bool number_integer(number_integer_t /*value*/) override { return Value(); }
    bool number_unsigned(number_unsigned_t /*value*/) override { return Value(); }
    bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
        return Value();
    }
    bool string(string_t& /*value*/) override { return Value(); }
    bool binary(binary_t& /*value*/) override { return Value(); }
    bool start_object(std::size_t /*elements*/) override {
        Value();
        stack_.push_back('{');
        return true;
    }
    bool end_object() override {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t /*elements*/) override {
        Value();
        stack_.push_back('[');
        // Arrays inside an entry (its ranges) leave the entries' count alone.
        if (stack_.size() == 2) inMaterials_ = lastTopKey_ == "materials";
        return true;
    }
    bool end_array() override {
        if (stack_.size() == 2) inMaterials_ = false;
        stack_.pop_back();
        return true;
    }
    bool key(string_t& name) override {
        if (stack_.size() == 1) lastTopKey_ = name;
        if (InEntry(3)) keys_[{entries_.size() - 1, name}] = Line();
        if (InEntry(4) && lastEntryKey_ == "temperature_shift")
            keys_[{entries_.size() - 1, "temperature_shift." + name}] = Line();
        if (stack_.size() == 3) lastEntryKey_ = name;
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& /*ex*/) override {
        return false;
    }

private:
    bool InEntry(std::size_t depth) const {
        return inMaterials_ && stack_.size() == depth && !entries_.empty();
    }
    // A value begins: an element of "materials" opens a new entry.
    bool Value() {
        if (inMaterials_ && stack_.size() == 2) entries_.push_back(Line());
        return true;
    }
    int Line() const {
        const std::size_t end = std::min(*read_, text_.size());
        return 1 + static_cast<int>(std::count(
                       text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
    }

    std::string_view text_;
    const std::size_t* read_;
    std::vector<char> stack_;
    std::string lastTopKey_;
    std::string lastEntryKey_;
    bool inMaterials_ = false;
    std::vector<int> entries_;
    std::map<std::pair<std::size_t, std::string>, int> keys_;
};

int LineAtByte(std::string_view text, std::size_t byte) {
    const std::size_t end = std::min(byte, text.size());
    return 1 + static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// "parse error at line 3, column 5: syntax error ... - unexpected '}'" gives
// what follows the position.
std::string ParseProblem(const Json::parse_error& error) {
    const std::string what = error.what();
    const auto column = what.find("column ");
    const auto colon = what.find(": ", column == std::string::npos ? 0 : column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

class EntryReader {
public:
    EntryReader(const Json& entry, std::size_t index, const LineLocator& lines,
                const std::string& path)
        : entry_(entry), index_(index), lines_(lines), path_(path) {}

    Material Read() {
        if (!entry_.is_object()) Fail(lines_.EntryLine(index_), "an entry must be an object");
        Material m;
        m.Name = Text("name", true);
        if (m.Name.empty()) Fail("name", "\"name\" must not be empty");
        name_ = m.Name;
        const std::string model = entry_.contains("model") ? Text("model", true) : "power-law";
        const auto keys = KeysOf(model);
        if (keys.empty()) {
            Fail("model",
                 "\"model\" must be \"power-law\", \"cross\", \"carreau-yasuda\" or "
                 "\"cross-wlf\"");
        }
        for (const auto& [key, value] : entry_.items()) {
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
            Fail(key,
                 "unknown key \"" + key + "\"" +
                     (model == "power-law" ? std::string() : " for a \"" + model + "\" entry"));
        }
        m.Description = Text("description", false);
        m.Source = Text("source", false);
        if (model == "power-law") {
            ReadPowerLaw(m);
        } else {
            m.Model = ReadModel(model);
        }
        if (entry_.contains("reference_temperature") &&
            !entry_.at("reference_temperature").is_null()) {
            m.ReferenceTemperature = Number("reference_temperature", TemperatureProblem);
        }
        if (entry_.contains("temperature_shift") && !entry_.at("temperature_shift").is_null())
            m.Shift = Shift(m);
        if (entry_.contains("shear_rate_range"))
            m.ShearRateRange = Range("shear_rate_range", "1/s", ShearRateProblem);
        if (entry_.contains("temperature_range"))
            m.TemperatureRange = Range("temperature_range", "°C", TemperatureProblem);
        if (entry_.contains("density")) m.Density = Number("density", Positive);
        if (entry_.contains("heat_capacity")) m.HeatCapacity = Number("heat_capacity", Positive);
        if (entry_.contains("conductivity")) m.Conductivity = Number("conductivity", Positive);
        return m;
    }

private:
    // The keys an entry of `model` may carry; empty for an unknown model.
    static std::vector<std::string> KeysOf(const std::string& model) {
        std::vector<std::string> keys = {"name",
                                         "description",
                                         "model",
                                         "reference_temperature",
                                         "source",
                                         "shear_rate_range",
                                         "temperature_range",
                                         "density",
                                         "heat_capacity",
                                         "conductivity"};
        std::vector<std::string> own;
        if (model == "power-law") {
            own = {"viscosity", "viscosity_unit", "shear_rate", "flow_index", "temperature_shift"};
        } else if (model == "cross") {
            own = {"zero_shear_viscosity", "critical_stress", "flow_index", "temperature_shift"};
        } else if (model == "carreau-yasuda") {
            own = {"zero_shear_viscosity", "infinite_shear_viscosity",
                   "relaxation_time",      "yasuda_exponent",
                   "flow_index",           "temperature_shift"};
        } else if (model == "cross-wlf") {
            // Its own temperature law: no "temperature_shift".
            own = {"flow_index", "critical_stress", "d1", "d2", "d3", "a1", "a2"};
        } else {
            return {};
        }
        keys.insert(keys.end(), own.begin(), own.end());
        return keys;
    }

    void ReadPowerLaw(Material& m) const {
        const std::string unit =
            entry_.contains("viscosity_unit") ? Text("viscosity_unit", true) : "Pa.s";
        if (unit != "Pa.s" && unit != "gf.s/cm2")
            Fail("viscosity_unit", "\"viscosity_unit\" must be \"Pa.s\" or \"gf.s/cm2\"");
        m.Fluid.StandardViscosity = Number("viscosity", ViscosityProblem);
        if (unit == "gf.s/cm2") m.Fluid.StandardViscosity *= PaSecPerGfSecCm2;
        m.Fluid.StandardShearRate = Number("shear_rate", ShearRateProblem);
        m.Fluid.FlowIndex = Number("flow_index", FlowIndexProblem);
    }

    // Reads every parameter as a number, then lets the model's own check
    // name the parameter at fault.
    GeneralizedMelt ReadModel(const std::string& model) const {
        GeneralizedMelt melt;
        if (model == "cross") {
            melt = CrossMelt{Number("zero_shear_viscosity", AnyFinite),
                             Number("critical_stress", AnyFinite), Number("flow_index", AnyFinite)};
        } else if (model == "carreau-yasuda") {
            CarreauYasudaMelt m;
            m.ZeroShearViscosity = Number("zero_shear_viscosity", AnyFinite);
            if (entry_.contains("infinite_shear_viscosity"))
                m.InfiniteShearViscosity = Number("infinite_shear_viscosity", AnyFinite);
            m.RelaxationTime = Number("relaxation_time", AnyFinite);
            m.YasudaExponent = Number("yasuda_exponent", AnyFinite);
            m.FlowIndex = Number("flow_index", AnyFinite);
            melt = m;
        } else {
            CrossWlfMelt m;
            m.FlowIndex = Number("flow_index", AnyFinite);
            m.CriticalStress = Number("critical_stress", AnyFinite);
            m.D1 = Number("d1", AnyFinite);
            m.D2 = Number("d2", AnyFinite);
            if (entry_.contains("d3")) m.D3 = Number("d3", AnyFinite);
            m.A1 = Number("a1", AnyFinite);
            m.A2 = Number("a2", AnyFinite);
            melt = m;
        }
        const std::string wrong = MeltProblem(melt);
        if (!wrong.empty()) {
            const auto open = wrong.find('"');
            const std::string key = wrong.substr(open + 1, wrong.find('"', open + 1) - open - 1);
            Fail(key, wrong);
        }
        return melt;
    }

    // Every refusal after the name is known names the entry too.
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw FluidError(path_ + ":" + std::to_string(line) + ": " + what +
                         (name_.empty() ? std::string() : " (entry \"" + name_ + "\")"));
    }
    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        Fail(lines_.KeyLine(index_, key), what);
    }

    static std::string Positive(double value) {
        if (!std::isfinite(value) || value <= 0.0) return "must be greater than zero";
        return {};
    }

    static std::string TemperatureProblem(double value) {
        if (!std::isfinite(value) || value <= -ZeroCelsius)
            return "must be a temperature in °C above absolute zero";
        return {};
    }

    std::string Text(const char* key, bool required) const {
        if (!entry_.contains(key)) {
            if (required) Fail(lines_.EntryLine(index_), "\"" + std::string(key) + "\" is missing");
            return {};
        }
        const Json& value = entry_.at(key);
        if (!value.is_string()) Fail(key, "\"" + std::string(key) + "\" must be a text");
        return value.get<std::string>();
    }

    double Number(const std::string& key, std::string (*problem)(double)) const {
        return NumberIn(entry_, key, key, problem);
    }

    double NumberIn(const Json& object, const std::string& key, const std::string& where,
                    std::string (*problem)(double)) const {
        if (!object.contains(key)) Fail(lines_.EntryLine(index_), "\"" + where + "\" is missing");
        const Json& value = object.at(key);
        if (!value.is_number()) Fail(where, "\"" + where + "\" must be a number");
        const double number = value.get<double>();
        const std::string wrong = problem(number);
        if (!wrong.empty()) Fail(where, "\"" + where + "\" " + wrong);
        return number;
    }

    // [low, high] with low <= high, each passing `problem`.
    ValueRange Range(const std::string& key, const char* unit,
                     std::string (*problem)(double)) const {
        const Json& value = entry_.at(key);
        const std::string shape = "\"" + key + "\" must be [low, high] in " + unit;
        if (!value.is_array() || value.size() != 2 || !value.at(0).is_number() ||
            !value.at(1).is_number())
            Fail(key, shape);
        const ValueRange range{value.at(0).get<double>(), value.at(1).get<double>()};
        for (const double end : {range.Low, range.High}) {
            const std::string wrong = problem(end);
            if (!wrong.empty()) Fail(key, "\"" + key + "\": each end " + wrong);
        }
        if (range.Low > range.High) Fail(key, shape + ", low not above high");
        return range;
    }

    static std::string AnyFinite(double value) {
        return std::isfinite(value) ? std::string() : std::string("must be a finite number");
    }

    TemperatureShift Shift(const Material& m) const {
        const Json& shift = entry_.at("temperature_shift");
        if (!shift.is_object())
            Fail("temperature_shift", "\"temperature_shift\" must be an object");
        if (!m.ReferenceTemperature) {
            Fail("temperature_shift",
                 "a \"temperature_shift\" needs a \"reference_temperature\" (°C)");
        }
        const auto law = shift.find("law");
        if (law == shift.end() || !law->is_string())
            Fail("temperature_shift",
                 "\"temperature_shift\" needs \"law\": \"exponential\" or "
                 "\"arrhenius\"");
        TemperatureShift result;
        const std::string name = law->get<std::string>();
        const char* wanted = nullptr;
        if (name == "exponential") {
            result.Law = ShiftLaw::Exponential;
            wanted = "coefficient";
            result.Coefficient =
                NumberIn(shift, wanted, "temperature_shift.coefficient", AnyFinite);
        } else if (name == "arrhenius") {
            result.Law = ShiftLaw::Arrhenius;
            wanted = "activation_energy";
            result.ActivationEnergy =
                NumberIn(shift, wanted, "temperature_shift.activation_energy", AnyFinite);
        } else {
            Fail("temperature_shift.law",
                 "\"temperature_shift.law\" must be \"exponential\" or \"arrhenius\"");
        }
        for (const auto& [key, value] : shift.items()) {
            if (key != "law" && key != wanted)
                Fail("temperature_shift." + key, "unknown key \"temperature_shift." + key + "\"");
        }
        return result;
    }

    const Json& entry_;
    std::string name_;
    std::size_t index_;
    const LineLocator& lines_;
    const std::string& path_;
};

Material Window() {
    Material m;
    m.Name = "window";
    m.Description = "the window's fixed fluid (an LDPE-like melt near 200 °C)";
    m.Source = "the window's design";
    return m;
}

// m = 135990 * exp(-0.00863 * T) Pa.s^n at T = 200 °C is 24205.5 Pa.s^n; at
// 100 1/s that is 1099.3 Pa.s, which gives the book's 373.1 Pa.s at 500 1/s.
Material LdpeRao() {
    Material m;
    m.Name = "ldpe-rao";
    m.Description =
        "an LDPE: m = 135990 * exp(-0.00863 * T) Pa.s^n, T in °C; m(200 °C) = 24206 Pa.s^n";
    m.Fluid = {1099.3, 100.0, 0.3286};
    m.ReferenceTemperature = 200.0;
    m.Shift.Law = ShiftLaw::Exponential;
    m.Shift.Coefficient = 0.00863;
    m.Source =
        "N. S. Rao, G. Schumacher, Design Formulas for Plastics Engineers, 2nd ed., Hanser 2004, "
        "section 1.3 (worked example: 373.1 Pa.s at 200 °C and 500 1/s)";
    return m;
}

// Data-sheet melts of the Cross family. The first two carry their own WLF
// temperature law; the third a Cross curve with eta0 = B * exp(Tb / T).
Material Ps678e() {
    Material m;
    m.Name = "ps-678e";
    m.Description = "a general-purpose polystyrene (Styron 678E), Cross-WLF";
    m.Model = CrossWlfMelt{0.252, 30800.0, 4.76e10, 373.15, 0.0, 25.7, 61.06};
    m.Source =
        "U. Vietri, A. Sorrentino, V. Speranza, R. Pantani, Polym. Eng. Sci. 51 (2011) 2542, "
        "as tabulated in the openInjMoldSim tutorial data (github.com/krebeljk/openInjMoldSim, "
        "tutorials/demo/fill_pack/constant/thermophysicalProperties.poly)";
    return m;
}

Material HdpeSabic() {
    Material m;
    m.Name = "hdpe-sabic";
    m.Description = "a high-density polyethylene (a SABIC grade), Cross-WLF";
    m.Model = CrossWlfMelt{0.393539, 64568.9, 3.76174e15, 153.15, 0.0, 33.21, 51.6};
    m.Source =
        "the openInjMoldSim HDPE data (github.com/krebeljk/openInjMoldSim, "
        "tutorials/demo/dogbone/constant/thermophysicalProperties.poly), the code of "
        "K. Krebelj et al., Polymers 13 (2021) 138";
    return m;
}

// B = 1e-16 g/(cm s) = 1e-17 Pa.s and Tb = 24294 K: eta0(240 °C) = 3637.08 Pa.s,
// and exp(Tb / T) is the Arrhenius law with E = R * Tb.
Material PmmaRv825() {
    constexpr double tb = 24294.0;  // K
    constexpr double reference = 240.0;
    Material m;
    m.Name = "pmma-rv825";
    m.Description = "a PMMA (Plexiglas RV825), Cross with an Arrhenius law";
    m.Model = CrossMelt{1e-17 * std::exp(tb / (reference + ZeroCelsius)), 1.48e5, 0.21};
    m.ReferenceTemperature = reference;
    m.Shift.Law = ShiftLaw::Arrhenius;
    m.Shift.ActivationEnergy = GasConstant * tb;
    m.Source =
        "Table 1, \"Material properties and parameters of PMMA (Plexiglas RV825)\", "
        "Polymers (MDPI) 2020, PMC7388655 (n = 0.21, tau* = 1.48e6 dyne/cm2, "
        "B = 1e-16 g/(cm s), Tb = 24294 K)";
    return m;
}

}  // namespace

const std::vector<Material>& BuiltInMaterials() {
    static const std::vector<Material> materials = {Window(), LdpeRao(), Ps678e(), HdpeSabic(),
                                                    PmmaRv825()};
    return materials;
}

std::vector<Material> ParseMaterials(std::string_view text, const std::string& path) {
    Json document;
    try {
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        throw FluidError(path + ":" + std::to_string(LineAtByte(text, error.byte)) + ": " +
                         ParseProblem(error));
    } catch (const Json::exception& error) {
        // A number beyond the range of a double, for one.
        throw FluidError(path + ": " + error.what());
    }
    std::size_t read = 0;
    LineLocator lines(text, &read);
    Json::sax_parse(CountingIterator(text.data(), text.data(), &read),
                    CountingIterator(text.data() + text.size(), text.data(), &read), &lines);

    if (!document.is_object() || !document.contains("materials") ||
        !document.at("materials").is_array()) {
        throw FluidError(path + ":1: the file must be an object with a \"materials\" array");
    }
    for (const auto& [key, value] : document.items()) {
        if (key != "materials") throw FluidError(path + ":1: unknown key \"" + key + "\"");
    }
    std::vector<Material> materials;
    std::size_t index = 0;
    for (const Json& entry : document.at("materials")) {
        Material m = EntryReader(entry, index, lines, path).Read();
        if (FindMaterial(materials, m.Name) != nullptr) {
            throw FluidError(path + ":" + std::to_string(lines.KeyLine(index, "name")) + ": \"" +
                             m.Name + "\" is given twice");
        }
        materials.push_back(std::move(m));
        ++index;
    }
    return materials;
}

std::vector<Material> ReadMaterialsFile(const std::string& path) {
    const InputText input = ReadInputFile(path, MaterialsFileByteLimit);
    if (!input.Text) throw FluidError(path + ": the materials file " + input.Problem);
    return ParseMaterials(*input.Text, path);
}

std::vector<Material> MergeMaterials(std::vector<Material> base,
                                     const std::vector<Material>& overrides) {
    for (const Material& m : overrides) {
        const auto same = std::find_if(base.begin(), base.end(),
                                       [&](const Material& b) { return b.Name == m.Name; });
        if (same != base.end()) {
            *same = m;
        } else {
            base.push_back(m);
        }
    }
    return base;
}

const Material* FindMaterial(const std::vector<Material>& materials, std::string_view name) {
    for (const Material& m : materials) {
        if (m.Name == name) return &m;
    }
    return nullptr;
}

std::string DefaultMaterialsFile() {
    namespace fs = std::filesystem;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
        return (fs::path(config) / "corvalith" / "materials.json").string();
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return (fs::path(home) / ".config" / "corvalith" / "materials.json").string();
    return {};
}

std::vector<Material> LoadMaterials(const std::string& materialsFile, std::string& problem) {
    std::string path = materialsFile;
    if (path.empty()) {
        path = DefaultMaterialsFile();
        std::error_code ignored;
        if (path.empty() || !std::filesystem::exists(path, ignored)) return BuiltInMaterials();
    }
    try {
        return MergeMaterials(BuiltInMaterials(), ReadMaterialsFile(path));
    } catch (const FluidError& e) {
        problem = e.what();
        return BuiltInMaterials();
    }
}

std::string MaterialJson(const Material& material) {
    OrderedJson entry;
    entry["name"] = material.Name;
    if (!material.Description.empty()) entry["description"] = material.Description;
    if (!material.Model) {
        entry["viscosity"] = material.Fluid.StandardViscosity;
        entry["viscosity_unit"] = "Pa.s";
        entry["shear_rate"] = material.Fluid.StandardShearRate;
        entry["flow_index"] = material.Fluid.FlowIndex;
    } else if (const auto* cross = std::get_if<CrossMelt>(&*material.Model)) {
        entry["model"] = "cross";
        entry["zero_shear_viscosity"] = cross->ZeroShearViscosity;
        entry["critical_stress"] = cross->CriticalStress;
        entry["flow_index"] = cross->FlowIndex;
    } else if (const auto* cy = std::get_if<CarreauYasudaMelt>(&*material.Model)) {
        entry["model"] = "carreau-yasuda";
        entry["zero_shear_viscosity"] = cy->ZeroShearViscosity;
        entry["infinite_shear_viscosity"] = cy->InfiniteShearViscosity;
        entry["relaxation_time"] = cy->RelaxationTime;
        entry["yasuda_exponent"] = cy->YasudaExponent;
        entry["flow_index"] = cy->FlowIndex;
    } else {
        const auto& wlf = std::get<CrossWlfMelt>(*material.Model);
        entry["model"] = "cross-wlf";
        entry["flow_index"] = wlf.FlowIndex;
        entry["critical_stress"] = wlf.CriticalStress;
        entry["d1"] = wlf.D1;
        entry["d2"] = wlf.D2;
        entry["d3"] = wlf.D3;
        entry["a1"] = wlf.A1;
        entry["a2"] = wlf.A2;
    }
    if (material.ReferenceTemperature)
        entry["reference_temperature"] = *material.ReferenceTemperature;
    if (material.Shift.Law == ShiftLaw::Exponential) {
        entry["temperature_shift"] = {{"law", "exponential"},
                                      {"coefficient", material.Shift.Coefficient}};
    } else if (material.Shift.Law == ShiftLaw::Arrhenius) {
        entry["temperature_shift"] = {{"law", "arrhenius"},
                                      {"activation_energy", material.Shift.ActivationEnergy}};
    }
    if (material.ShearRateRange)
        entry["shear_rate_range"] = {material.ShearRateRange->Low, material.ShearRateRange->High};
    if (material.TemperatureRange) {
        entry["temperature_range"] = {material.TemperatureRange->Low,
                                      material.TemperatureRange->High};
    }
    if (material.Density) entry["density"] = *material.Density;
    if (material.HeatCapacity) entry["heat_capacity"] = *material.HeatCapacity;
    if (material.Conductivity) entry["conductivity"] = *material.Conductivity;
    if (!material.Source.empty()) entry["source"] = material.Source;
    return entry.dump(2);
}

}  // namespace corvalith
