#pragma once

// The report read back as whole sections, from the report format alone and
// not from the writers: the fuzz targets and the fault tests use it to check
// that a calculation that ended early left exactly the sections it wrote.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "solver/Calculation.h"

namespace corvalith::check {

inline constexpr int ReportSectionCount = 5;

namespace shape {

inline std::optional<std::vector<std::string_view>> CrLfLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        const auto line = text.substr(0, end);
        if (line.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
        lines.push_back(line);
        text.remove_prefix(end + 2);
    }
    return lines;
}

inline bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// Four blanks, the words, blanks up to `width` - 3 columns, "=" and two blanks.
inline std::string Label(std::string_view words, std::size_t width) {
    std::string s = "    ";
    s += words;
    if (s.size() < width - 3) s.append(width - 3 - s.size(), ' ');
    return s + "=  ";
}

// A labelled line with a value after the label.
inline bool IsValueLine(std::string_view line, std::string_view words, std::size_t width) {
    const std::string label = Label(words, width);
    return line.size() > label.size() && StartsWith(line, label);
}

inline std::string RowNumber(int i) {
    std::string s = std::to_string(i);
    return std::string(3 - s.size(), ' ') + s;
}

class Reader {
public:
    explicit Reader(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}
    bool AtEnd() const { return next_ == lines_.size(); }
    std::size_t Left() const { return lines_.size() - next_; }
    std::string_view Take() { return lines_[next_++]; }

private:
    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;
};

// Section 1; gives the division count it shows.
inline std::optional<int> InputSection(Reader& r) {
    if (r.Left() < 20) return std::nullopt;
    if (r.Take() != "" || r.Take() != "[INPUT DATA]") return std::nullopt;
    for (std::size_t k = 0; k < 11; ++k) {
        if (!IsValueLine(r.Take(), FieldLabels[k], 47)) return std::nullopt;
    }
    const std::string_view division = r.Take();
    const std::string divisionLabel = Label("Number of Division", 47);
    if (!StartsWith(division, divisionLabel)) return std::nullopt;
    const std::string_view digits = division.substr(divisionLabel.size());
    int count = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || count < 10 ||
        count > 100 || digits.front() == '0') {
        return std::nullopt;
    }
    if (!IsValueLine(r.Take(), "Total Volumetric Flow Rate (cm3/s)", 47)) return std::nullopt;
    const std::string_view viscosity = r.Take();
    if (!IsValueLine(viscosity, "Standard Viscosity of Fluid (Pa.s)", 47) &&
        !IsValueLine(viscosity, "Standard Viscosity of Fluid (gf.s/cm2)", 47)) {
        return std::nullopt;
    }
    if (!IsValueLine(r.Take(), "Standard Shear Rate (1/sec)", 47)) return std::nullopt;
    if (!IsValueLine(r.Take(), "Flow Index of Power Law Fluid", 47)) return std::nullopt;
    if (r.Take() != "" || r.Take() != "") return std::nullopt;
    return count;
}

inline bool Rows(Reader& r, int n, std::size_t length) {
    for (int i = 1; i <= n; ++i) {
        const std::string_view row = r.Take();
        // A field too wide for its columns widens the row, never shortens it.
        if (!StartsWith(row, RowNumber(i)) || row.size() < length) return false;
    }
    return true;
}

inline bool ResultsBefore(Reader& r, int n) {
    if (r.Left() < static_cast<std::size_t>(n) + 7) return false;
    if (r.Take() != "[RESULTS BEFORE ADJUSTMENT]") return false;
    if (r.Take() != "       Die Pos.    Reduced Press.  Flow Deviation  Lip Opening") return false;
    if (r.Take() != "          cm            -                -             cm") return false;
    if (!Rows(r, n, 61) || r.Take() != "") return false;
    if (!IsValueLine(r.Take(), "Initial Flow Rate (cm3/s)", 50)) return false;
    const std::string_view pressure = r.Take();
    if (!IsValueLine(pressure, "Total Pressure (MPa)", 50) &&
        !IsValueLine(pressure, "Total Pressure (kgf/cm2)", 50)) {
        return false;
    }
    return IsValueLine(r.Take(), "Uniformity (1-SD, dimensionless)", 50);
}

inline bool PressureDistribution(Reader& r, int n) {
    if (r.Left() < static_cast<std::size_t>(n) + 4) return false;
    if (r.Take() != "") return false;
    const std::string_view heading = r.Take();
    const std::string_view columns = r.Take();
    const bool mpa = heading == " (Pressure Distribution)                          (MPa)" &&
                     columns == "       Pi(inlet)    Pi(middle)   PIi(middle)   PIIi(middle)";
    const bool kgf = heading == " (Pressure Distribution)                        (kgf/cm2)" &&
                     columns == "      Pi(inlet)    Pi(middle)   PIi(middle)   PIIi(middle)";
    if (!mpa && !kgf) return false;
    return Rows(r, n, 4) && r.Take() == "";
}

inline bool ResultsAfter(Reader& r, int n) {
    if (r.Left() < static_cast<std::size_t>(n) + 7) return false;
    if (r.Take() != "" || r.Take() != "[RESULTS AFTER ADJUSTMENT]") return false;
    if (r.Take() !=
        "       Die Pos.    Reduced Press.  Flow Deviation  Lip Opening  Retention Time") {
        return false;
    }
    if (r.Take() != "          cm            -                -             cm            sec") {
        return false;
    }
    if (!Rows(r, n, 73) || r.Take() != "") return false;
    if (!IsValueLine(r.Take(), "Flow Rate after Lip Adjustment(cm3/s)", 50)) return false;
    const std::string_view pressure = r.Take();
    return IsValueLine(pressure, "Total Pressure (MPa)", 50) ||
           IsValueLine(pressure, "Total Pressure (kgf/cm2)", 50);
}

}  // namespace shape

// How many whole sections (0 to 5) the report consists of, in the order the
// calculation writes them; nothing when it is anything else: a cut section,
// a stray line, a line not ended by CR LF, "NAN" or "INF" anywhere (the
// arithmetic faults keep such values out of the report).
inline std::optional<int> WholeSections(std::string_view report) {
    if (report.find("NAN") != std::string_view::npos ||
        report.find("INF") != std::string_view::npos) {
        return std::nullopt;
    }
    auto lines = shape::CrLfLines(report);
    if (!lines) return std::nullopt;
    shape::Reader r(std::move(*lines));
    if (r.AtEnd()) return 0;
    const auto n = shape::InputSection(r);
    if (!n) return std::nullopt;
    if (r.AtEnd()) return 1;
    if (!shape::ResultsBefore(r, *n)) return std::nullopt;
    if (r.AtEnd()) return 2;
    if (!shape::PressureDistribution(r, *n)) return std::nullopt;
    if (r.AtEnd()) return 3;
    if (!shape::ResultsAfter(r, *n)) return std::nullopt;
    if (r.AtEnd()) return 4;
    if (!shape::PressureDistribution(r, *n)) return std::nullopt;
    if (r.AtEnd()) return 5;
    return std::nullopt;
}

}  // namespace corvalith::check
