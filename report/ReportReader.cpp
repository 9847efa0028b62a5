#include "report/ReportReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <sstream>

#include "report/Chars.h"
#include "report/InputFile.h"

namespace corvalith {

namespace {

// Labels of the input section and the ProblemData names they show.
struct InputLabel {
    std::string_view Label;
    const char* Name;
};

constexpr InputLabel InputLabels[] = {
    {"Die Length (cm)", "DieLength"},
    {"Slit(1) Height (cm)", "Slit1Height"},
    {"Slit(2) Height (cm)", "Slit2Height"},
    {"Initial Lip Height (cm)", "InitialLipHeight"},
    {"Slit(1) Length at Die Inlet (cm)", "Slit1LengthInlet"},
    {"Slit(1) Length at Die End (cm)", "Slit1LengthEnd"},
    {"Slit(2) Length at Die Inlet (cm)", "Slit2LengthInlet"},
    {"Slit(2) Length at Die End (cm)", "Slit2LengthEnd"},
    {"Lip Length (cm)", "LipLength"},
    {"Manifold Radius at Die Inlet (cm)", "ManifoldRadiusInlet"},
    {"Manifold Radius at Die End (cm)", "ManifoldRadiusEnd"},
    {"Number of Division", "DivisionCount"},
    {"Total Volumetric Flow Rate (cm3/s)", "TotalFlowRate"},
    {"Standard Viscosity of Fluid (Pa.s)", "ViscosityAsEntered"},
    {"Standard Viscosity of Fluid (gf.s/cm2)", "Viscosity"},
    {"Standard Shear Rate (1/sec)", "ShearRate"},
    {"Flow Index of Power Law Fluid", "FlowIndex"},
    // A melt of another model: its parameters, SI.
    {"Melt Temperature (C)", "MeltTemperature"},
    {"Zero-Shear Viscosity (Pa.s)", "ZeroShearViscosity"},
    {"Infinite-Shear Viscosity (Pa.s)", "InfiniteShearViscosity"},
    {"Critical Stress (Pa)", "CriticalStress"},
    {"Relaxation Time (s)", "RelaxationTime"},
    {"Yasuda Exponent", "YasudaExponent"},
    {"Flow Index", "MeltFlowIndex"},
    {"WLF D1 (Pa.s)", "D1"},
    {"WLF D2 (K)", "D2"},
    {"WLF D3 (K/Pa)", "D3"},
    {"WLF A1", "A1"},
    {"WLF A2 (K)", "A2"},
    // The die temperatures (docs/thermal.md).
    {"Melt Temperature at Inlet (C)", "InletTemperature"},
    {"Melt Density (kg/m3)", "Density"},
    {"Melt Heat Capacity (J/(kg.K))", "HeatCapacity"},
    {"Melt Conductivity (W/(m.K))", "Conductivity"},
};

// Input lines whose value is a word rather than a number.
constexpr InputLabel TextLabels[] = {
    {"Viscosity Model", "Model"},
    {"Material", "Material"},
    {"Die Walls", "Walls"},
};

constexpr std::string_view InputHeading = "[INPUT DATA]";
constexpr std::string_view BeforeHeading = "[RESULTS BEFORE ADJUSTMENT]";
constexpr std::string_view AfterHeading = "[RESULTS AFTER ADJUSTMENT]";
constexpr std::string_view PressureHeading = "(Pressure Distribution)";
// The heading is the first line of every report after its empty first line;
// a few lines of slack keep a report with a stray line in front readable.
constexpr std::size_t InputHeadingSearchLines = 5;

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

struct NotAReport {
    std::string Problem;
};

class Reader {
public:
    explicit Reader(std::string_view text) : lines_(SplitLines(text)) {}

    ReportReading Read() {
        ReportReading reading;
        try {
            ReadAll();
            reading.Contents = std::move(contents_);
        } catch (const NotAReport& e) {
            reading.Problem = e.Problem;
        }
        return reading;
    }

private:
    [[noreturn]] void Fail(std::size_t index, const std::string& what) const {
        throw NotAReport{"line " + std::to_string(index + 1) + ": " + what};
    }

    bool AtEnd() const { return next_ >= lines_.size(); }
    std::string_view Peek() const { return lines_[next_]; }

    // A number as the report writes it: either separator, exponent form,
    // INF and NAN included. No thousands separator is ever written.
    double Number(std::string_view token) {
        std::string s(token);
        if (s.find(',') != std::string::npos) {
            contents_.DecimalSeparator = ',';
            std::replace(s.begin(), s.end(), ',', '.');
        }
        double value = 0.0;
        const char* last = s.data() + s.size();
        const auto [end, error] = ParseDouble(s.data(), last, value);
        if (error != std::errc() || end != last)
            Fail(next_, "'" + std::string(token) + "' is not a number");
        return value;
    }

    void ReadAll() {
        const std::size_t limit = std::min(lines_.size(), InputHeadingSearchLines);
        while (next_ < limit && Trim(Peek()) != InputHeading) ++next_;
        if (next_ == limit) throw NotAReport{"no [INPUT DATA] heading at the start"};
        ++next_;
        ReadInputs();
        enum class Last { None, Before, After } last = Last::None;
        while (!AtEnd()) {
            const std::string_view line = Trim(Peek());
            if (line.empty()) {
                ++next_;
            } else if (line == BeforeHeading && !contents_.Before && last == Last::None) {
                ++next_;
                contents_.Before = ReadResultTable(false);
                last = Last::Before;
            } else if (line == AfterHeading && !contents_.After) {
                ++next_;
                contents_.After = ReadResultTable(true);
                last = Last::After;
            } else if (line.starts_with(PressureHeading)) {
                if (last == Last::None) Fail(next_, "a pressure distribution before any table");
                auto& slot =
                    last == Last::Before ? contents_.PressureBefore : contents_.PressureAfter;
                if (slot) Fail(next_, "a second pressure distribution for one table");
                slot = ReadPressureTable(line);
            } else {
                Fail(next_, "unexpected text '" + std::string(line) + "'");
            }
        }
    }

    void ReadInputs() {
        while (!AtEnd()) {
            const std::string_view line = Peek();
            const auto equals = line.find('=');
            if (equals == std::string_view::npos) break;
            const std::string_view label = Trim(line.substr(0, equals));
            const auto* text = std::find_if(std::begin(TextLabels), std::end(TextLabels),
                                            [&](const InputLabel& l) { return l.Label == label; });
            if (text != std::end(TextLabels)) {
                contents_.Texts[text->Name] = std::string(Trim(line.substr(equals + 1)));
                ++next_;
                continue;
            }
            const auto* known = std::find_if(std::begin(InputLabels), std::end(InputLabels),
                                             [&](const InputLabel& l) { return l.Label == label; });
            if (known == std::end(InputLabels))
                Fail(next_, "unknown input '" + std::string(label) + "'");
            const auto tokens = Tokens(line.substr(equals + 1));
            if (tokens.size() != 1) Fail(next_, "expected one value");
            contents_.Inputs[known->Name] = Number(tokens[0]);
            const bool standard = label.starts_with("Standard Viscosity");
            if (standard && label.find("(Pa.s)") != std::string_view::npos)
                contents_.ViscosityUnitIndex = 1;
            if (standard && label.find("(gf.s/cm2)") != std::string_view::npos)
                contents_.ViscosityUnitIndex = 0;
            ++next_;
        }
        if (contents_.Inputs.empty()) Fail(next_, "no input values under [INPUT DATA]");
    }

    // The two column-title lines under a table's heading.
    void SkipTitles(std::string_view firstTitle) {
        if (AtEnd() || !Trim(Peek()).starts_with(firstTitle))
            Fail(next_, "expected the column titles");
        ++next_;
        if (AtEnd()) Fail(next_, "expected the units line");
        ++next_;
    }

    // Rows numbered 1, 2, ... up to an empty line or the end of the text;
    // the numbers after the row number.
    std::vector<std::array<double, 5>> ReadRows(std::size_t numbers) {
        std::vector<std::array<double, 5>> rows;
        while (!AtEnd() && !Trim(Peek()).empty()) {
            const auto tokens = Tokens(Peek());
            if (tokens.size() != numbers + 1)
                Fail(next_, "expected " + std::to_string(numbers + 1) + " numbers in the row");
            if (tokens[0] != std::to_string(rows.size() + 1))
                Fail(next_, "expected row " + std::to_string(rows.size() + 1));
            std::array<double, 5> values{};
            for (std::size_t k = 0; k < numbers; ++k) values[k] = Number(tokens[k + 1]);
            rows.push_back(values);
            ++next_;
        }
        return rows;
    }

    ResultTable ReadResultTable(bool after) {
        ResultTable table;
        SkipTitles("Die Pos.");
        for (const auto& v : ReadRows(after ? 5 : 4)) {
            table.Rows.push_back(
                {v[0], v[1], v[2], v[3], after ? std::optional<double>(v[4]) : std::nullopt});
        }
        if (!AtEnd()) ++next_;  // the empty line under the rows
        while (!AtEnd()) {
            const std::string_view line = Peek();
            const auto equals = line.find('=');
            if (Trim(line).empty() || equals == std::string_view::npos) break;
            const std::string_view label = Trim(line.substr(0, equals));
            const auto tokens = Tokens(line.substr(equals + 1));
            if (tokens.size() != 1) Fail(next_, "expected one value");
            const double value = Number(tokens[0]);
            if (label == "Initial Flow Rate (cm3/s)" ||
                label == "Flow Rate after Lip Adjustment(cm3/s)") {
                table.FlowRate = value;
            } else if (label == "Total Pressure (MPa)") {
                table.TotalPressure = value;
                SetPressureUnit(PressureUnit::MPa);
            } else if (label == "Total Pressure (kgf/cm2)") {
                table.TotalPressure = value;
                SetPressureUnit(PressureUnit::KgfPerCm2);
            } else if (label == "Uniformity (1-SD, dimensionless)") {
                table.Uniformity = value;
            } else {
                Fail(next_, "unknown summary line '" + std::string(label) + "'");
            }
            ++next_;
        }
        return table;
    }

    PressureTable ReadPressureTable(std::string_view heading) {
        PressureTable table;
        if (heading.ends_with("(MPa)")) {
            table.Unit = PressureUnit::MPa;
        } else if (heading.ends_with("(kgf/cm2)")) {
            table.Unit = PressureUnit::KgfPerCm2;
        } else {
            Fail(next_, "a pressure distribution without its unit");
        }
        SetPressureUnit(table.Unit);
        ++next_;
        if (AtEnd() || !Trim(Peek()).starts_with("Pi(inlet)"))
            Fail(next_, "expected the column titles");
        ++next_;
        for (const auto& v : ReadRows(4)) table.Rows.push_back({v[0], v[1], v[2], v[3]});
        return table;
    }

    void SetPressureUnit(PressureUnit unit) {
        if (unit_ != PressureUnit::Unknown && unit_ != unit)
            Fail(next_, "pressures in both MPa and kgf/cm2");
        unit_ = unit;
    }

    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;
    PressureUnit unit_ = PressureUnit::Unknown;
    ReportContents contents_;
};

}  // namespace

const char* PressureUnitText(PressureUnit unit) {
    switch (unit) {
        case PressureUnit::MPa: return "MPa";
        case PressureUnit::KgfPerCm2: return "kgf/cm2";
        case PressureUnit::Unknown: break;
    }
    return "";
}

PressureUnit ReportContents::Pressure() const {
    for (const auto* table : {&PressureBefore, &PressureAfter}) {
        if (*table) return (*table)->Unit;
    }
    if (ViscosityUnitIndex == 1) return PressureUnit::MPa;
    if (ViscosityUnitIndex == 0) return PressureUnit::KgfPerCm2;
    return PressureUnit::Unknown;
}

std::optional<double> ReportContents::Input(const std::string& name) const {
    const auto it = Inputs.find(name);
    if (it == Inputs.end()) return std::nullopt;
    return it->second;
}

int ReportContents::DivisionCount() const {
    if (const auto n = Input("DivisionCount"); n && *n >= 1.0 && *n <= 1000.0)
        return static_cast<int>(*n);
    std::size_t rows = 0;
    for (const auto* table : {&Before, &After}) {
        if (*table) rows = std::max(rows, (*table)->Rows.size());
    }
    return static_cast<int>(rows);
}

ReportReading ReadReport(std::string_view text) { return Reader(text).Read(); }

ReportReading ReadReportFile(const std::string& path) {
    const InputText input = ReadInputFile(path, ReportFileByteLimit);
    if (!input.Text) return {std::nullopt, "the file " + input.Problem};
    return ReadReport(*input.Text);
}

}  // namespace corvalith
