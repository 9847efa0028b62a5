#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalith {

enum class PressureUnit { Unknown, MPa, KgfPerCm2 };

// The unit as the report writes it: "MPa" or "kgf/cm2" ("" when unknown).
const char* PressureUnitText(PressureUnit unit);

// One row of a result table. RetentionTime only in the table after adjustment.
struct ResultRow {
    double Position = 0.0;
    double ReducedPressure = 0.0;
    double FlowDeviation = 0.0;
    double LipOpening = 0.0;
    std::optional<double> RetentionTime;
};

struct ResultTable {
    std::vector<ResultRow> Rows;
    // "Initial Flow Rate" before adjustment, "Flow Rate after Lip Adjustment" after.
    std::optional<double> FlowRate;
    std::optional<double> TotalPressure;  // in the report's pressure unit
    std::optional<double> Uniformity;     // before adjustment only
};

// One row of a pressure distribution, in the table's unit.
struct PressureRow {
    double InletSide = 0.0;   // Pi(inlet)
    double Middle = 0.0;      // Pi(middle)
    double Slit2Entry = 0.0;  // PIi(middle)
    double LipEntry = 0.0;    // PIIi(middle)
};

struct PressureTable {
    PressureUnit Unit = PressureUnit::Unknown;
    std::vector<PressureRow> Rows;
};

// Everything a report holds, as numbers. A report cut short (an arithmetic
// fault, a full disk) simply lacks the later sections.
struct ReportContents {
    // Input values keyed by their ProblemData names (DieLength, ..., FlowIndex;
    // DivisionCount as a real; ViscosityAsEntered for Pa.s, Viscosity for gf.s/cm2).
    std::map<std::string, double> Inputs;
    // A melt of another model than the power law: "Model" ("cross", ...) and
    // "Material" as the input section names them; empty for a power law.
    std::map<std::string, std::string> Texts;
    int ViscosityUnitIndex = -1;  // 0 gf.s/cm2, 1 Pa.s, -1 not stated
    char DecimalSeparator = '.';
    std::optional<ResultTable> Before;
    std::optional<PressureTable> PressureBefore;
    std::optional<ResultTable> After;
    std::optional<PressureTable> PressureAfter;

    PressureUnit Pressure() const;
    std::optional<double> Input(const std::string& name) const;
    int DivisionCount() const;  // from the input section, else the longest table; 0 if none
    bool HasResults() const { return Before.has_value() || After.has_value(); }
};

struct ReportReading {
    std::optional<ReportContents> Contents;  // empty when the text is not a report
    std::string Problem;                     // why not, with the line number
};

// Reads a report back whatever its decimal separator ("." or ","), pressure
// unit and line ends (CR LF or LF), and however far it got.
ReportReading ReadReport(std::string_view text);

// A report of the largest die stays far under this.
inline constexpr std::size_t ReportFileByteLimit = 16 << 20;

// The same from a file; Problem says so when the file cannot be read, is
// larger than the limit, or did not arrive in time.
ReportReading ReadReportFile(const std::string& path);

}  // namespace corvalith
