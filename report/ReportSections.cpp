/*
 * Builds a report section by section as text and hands the sections to a ReportStore. The input
 * section is written with OpenMode::Create and the later ones with OpenMode::Append, so the input
 * section goes first. Pressures from ProblemData are divided by 1000 to give kgf/cm2 and converted
 * to MPa where asked. ReportReader looks for the same headings, labels and blank lines, so wording
 * and layout are a format the two share.
 */
#include "report/ReportSections.h"

#include <string_view>

#include "report/NumberText.h"
#include "solver/Real.h"

namespace corvalith {

namespace {

constexpr std::string_view LineEnd = "\r\n";

// Four blanks, the words, blanks up to `width` - 3, then "=" and two blanks.
std::string Label(std::string_view words, std::size_t width) {
    // "Die Length (cm)" at width 47: 4 blanks and 15 characters make 19, padding brings that to
    // 44, and the equals sign with its two blanks ends at 47. Longer words are kept and push the
    // value right. The width must be at least 3, as the subtraction is unsigned.
    std::string s = "    ";
    s += words;
    if (s.size() < width - 3) s.append(width - 3 - s.size(), ' ');
    return s + "=  ";
}

std::string InputLine(std::string_view words) { return Label(words, 47); }
std::string SummaryLine(std::string_view words) { return Label(words, 50); }

// Room for a section of n rows of up to `rowWidth` characters.
std::string SectionBuffer(int rows, std::size_t rowWidth) {
    std::string t;
    // Ten extra rows leave room for headings and summary, two extra characters for the line end. A
    // text that outgrows this just reallocates.
    t.reserve(static_cast<std::size_t>(rows + 10) * (rowWidth + 2));
    return t;
}

void AddLine(std::string& text, std::string_view line) {
    text += line;
    text += LineEnd;
}

std::string TotalPressureLine(const ProblemData& pd, int unitIndex, char sep) {
    if (unitIndex == UnitPaSec) {
        // 1 kgf/cm2 is 98.0665 kPa, so 100 kgf/cm2 gives 9.80665 MPa, written as 9.807.
        const Real mpa = Real(98.0665) * pd.TotalPressureKgf / 1000.0;
        return SummaryLine("Total Pressure (MPa)") + FixedPointText(mpa.v(), 8, 3, sep);
    }
    return SummaryLine("Total Pressure (kgf/cm2)") + FixedPointText(pd.TotalPressureKgf, 7, 2, sep);
}

// Appends the row's columns 1 to 61 (no line end).
void AppendTableRow(std::string& row, const ProblemData& pd, int i, char sep) {
    const auto index = static_cast<std::size_t>(i);
    // The widths add up to 3 + 10 + 2 + 13 + 2 + 14 + 2 + 13 + 2 = 61. A number too wide for its
    // field is written in full and shifts the rest of the row.
    row += RowNumberField(i);
    row += FormatField(10, 2, pd.Position[index], sep);
    row += "  ";
    row += FormatField(13, 4, pd.ReducedPressure[index], sep);
    row += "  ";
    row += FormatField(14, 3, pd.FlowDeviation[index], sep);
    row += "  ";
    row += FormatField(13, 3, pd.LipOpening[index], sep);
    row += "  ";
}

double StoreTotalPressureKgf(ProblemData& pd) {
    // From gf/cm2 to kgf/cm2: an inlet pressure of 2500 is stored as 2.5.
    pd.TotalPressureKgf = (Real(pd.InletPressure) / 1000.0).v();
    return pd.TotalPressureKgf;
}

}  // namespace

namespace {

// The die's lines of the input section, from its blank line to the flow rate.
std::string DieInputLines(const ProblemData& pd, char sep) {
    std::string t = SectionBuffer(10, 64);
    AddLine(t, "");
    AddLine(t, "[INPUT DATA]");
    AddLine(t, InputLine("Die Length (cm)") + FixedPointText(pd.DieLength, 6, 2, sep));
    AddLine(t, InputLine("Slit(1) Height (cm)") + FixedPointText(pd.Slit1Height, 6, 3, sep));
    AddLine(t, InputLine("Slit(2) Height (cm)") + FixedPointText(pd.Slit2Height, 6, 3, sep));
    AddLine(t,
            InputLine("Initial Lip Height (cm)") + FixedPointText(pd.InitialLipHeight, 6, 3, sep));
    AddLine(t, InputLine("Slit(1) Length at Die Inlet (cm)") +
                   FixedPointText(pd.Slit1LengthInlet, 6, 2, sep));
    AddLine(t, InputLine("Slit(1) Length at Die End (cm)") +
                   FixedPointText(pd.Slit1LengthEnd, 6, 2, sep));
    AddLine(t, InputLine("Slit(2) Length at Die Inlet (cm)") +
                   FixedPointText(pd.Slit2LengthInlet, 6, 2, sep));
    AddLine(t, InputLine("Slit(2) Length at Die End (cm)") +
                   FixedPointText(pd.Slit2LengthEnd, 6, 2, sep));
    AddLine(t, InputLine("Lip Length (cm)") + FixedPointText(pd.LipLength, 6, 2, sep));
    AddLine(t, InputLine("Manifold Radius at Die Inlet (cm)") +
                   FixedPointText(pd.ManifoldRadiusInlet, 6, 2, sep));
    AddLine(t, InputLine("Manifold Radius at Die End (cm)") +
                   FixedPointText(pd.ManifoldRadiusEnd, 6, 2, sep));
    AddLine(t, InputLine("Number of Division") + std::to_string(pd.DivisionCount));
    AddLine(t, InputLine("Total Volumetric Flow Rate (cm3/s)") +
                   FixedPointText(pd.TotalFlowRate, 8, 3, sep));
    return t;
}

}  // namespace

std::string InputSectionText(const ProblemData& pd, int unitIndex, char sep) {
    std::string t = DieInputLines(pd, sep);
    // The Pa.s line shows ViscosityAsEntered; the other shows Viscosity, the value the pressure
    // calculation multiplies by.
    if (unitIndex == UnitPaSec) {
        AddLine(t, InputLine("Standard Viscosity of Fluid (Pa.s)") +
                       FixedPointText(pd.ViscosityAsEntered, 7, 3, sep));
    } else {
        AddLine(t, InputLine("Standard Viscosity of Fluid (gf.s/cm2)") +
                       FixedPointText(pd.Viscosity, 9, 4, sep));
    }
    AddLine(t, InputLine("Standard Shear Rate (1/sec)") + FixedPointText(pd.ShearRate, 9, 2, sep));
    AddLine(t,
            InputLine("Flow Index of Power Law Fluid") + FixedPointText(pd.FlowIndex, 6, 3, sep));
    // A blank line ends the input section for ReportReader, which stops at the first line without
    // an equals sign.
    AddLine(t, "");
    AddLine(t, "");
    return t;
}

std::string InputSectionText(const ProblemData& pd, const std::vector<InputLineText>& fluid,
                             char sep) {
    std::string t = DieInputLines(pd, sep);
    // Value is written as it comes, with no formatting here. Words must match a label ReportReader
    // knows, or the report cannot be read back.
    for (const InputLineText& line : fluid) AddLine(t, InputLine(line.Words) + line.Value);
    AddLine(t, "");
    AddLine(t, "");
    return t;
}

// Reads TotalPressureKgf without computing it, so a caller has to store it first, as
// ResultsBeforeText does. Uniformity is 1 minus DeviationRms: 0.0312 gives 0.9688.
std::vector<std::string> ResultsBeforeSummary(const ProblemData& pd, int unitIndex, char sep) {
    return {
        SummaryLine("Initial Flow Rate (cm3/s)") + FixedPointText(pd.TotalFlowRate, 8, 3, sep),
        TotalPressureLine(pd, unitIndex, sep),
        SummaryLine("Uniformity (1-SD, dimensionless)") +
            FixedPointText((Real(1.0) - pd.DeviationRms).v(), 6, 4, sep),
    };
}

// TotalPressureKgf must be up to date here too. The flow rate label has no blank before its unit,
// and ReportReader compares it in that form.
std::vector<std::string> ResultsAfterSummary(const ProblemData& pd, int unitIndex, char sep) {
    return {
        SummaryLine("Flow Rate after Lip Adjustment(cm3/s)") +
            FixedPointText(pd.AdjustedFlowRate, 8, 3, sep),
        TotalPressureLine(pd, unitIndex, sep),
    };
}

std::string ResultsBeforeText(ProblemData& pd, int unitIndex, char sep) {
    std::string t = SectionBuffer(pd.DivisionCount, 64);
    AddLine(t, "[RESULTS BEFORE ADJUSTMENT]");
    AddLine(t, "       Die Pos.    Reduced Press.  Flow Deviation  Lip Opening");
    AddLine(t, "          cm            -                -             cm");
    for (int i = 1; i <= pd.DivisionCount; ++i) {
        AppendTableRow(t, pd, i, sep);
        t += LineEnd;
    }
    AddLine(t, "");
    // Has to come before the summary, which prints the stored value; this is why pd is not const.
    StoreTotalPressureKgf(pd);
    for (const std::string& line : ResultsBeforeSummary(pd, unitIndex, sep)) AddLine(t, line);
    return t;
}

std::string ResultsAfterText(ProblemData& pd, int unitIndex, char sep) {
    std::string t = SectionBuffer(pd.DivisionCount, 80);
    AddLine(t, "");
    AddLine(t, "[RESULTS AFTER ADJUSTMENT]");
    AddLine(t, "       Die Pos.    Reduced Press.  Flow Deviation  Lip Opening  Retention Time");
    AddLine(t, "          cm            -                -             cm            sec");
    for (int i = 1; i <= pd.DivisionCount; ++i) {
        AppendTableRow(t, pd, i, sep);
        // The field follows the two blanks AppendTableRow ends with and brings the row to 73
        // columns.
        t += FormatField(12, 2, pd.RetentionTime[static_cast<std::size_t>(i)], sep);
        t += LineEnd;
    }
    AddLine(t, "");
    StoreTotalPressureKgf(pd);
    for (const std::string& line : ResultsAfterSummary(pd, unitIndex, sep)) AddLine(t, line);
    return t;
}

std::string PressureDistributionText(const ProblemData& pd, bool inMPa, char sep) {
    std::string t = SectionBuffer(pd.DivisionCount, 64);
    AddLine(t, "");
    if (inMPa) {
        AddLine(t, " (Pressure Distribution)                          (MPa)");
        AddLine(t, "       Pi(inlet)    Pi(middle)   PIi(middle)   PIIi(middle)");
    } else {
        AddLine(t, " (Pressure Distribution)                        (kgf/cm2)");
        AddLine(t, "      Pi(inlet)    Pi(middle)   PIi(middle)   PIIi(middle)");
    }
    // 25000 gf/cm2 gives 25 kgf/cm2, shown as 25.00, or 2.4516625 MPa, shown as 2.452. The third
    // decimal for MPa makes up for numbers about ten times smaller.
    const auto converted = [&](double p) {
        if (inMPa) return FormatField(6, 3, (Real(p) / 1000.0 * 0.0980665).v(), sep);
        return FormatField(6, 2, (Real(p) / 1000.0).v(), sep);
    };
    for (int i = 1; i <= pd.DivisionCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        t += RowNumberField(i);
        t += "    ";
        t += converted(pd.InletSidePressure[k]);
        t += "        ";
        t += converted(pd.MiddlePressure[k]);
        t += "        ";
        t += converted(pd.Slit2EntryPressure[k]);
        t += "        ";
        t += converted(pd.LipEntryPressure[k]);
        t += LineEnd;
    }
    // ReportReader takes lines as rows up to a blank one, so this keeps a section appended next
    // from being read as a row.
    AddLine(t, "");
    return t;
}

bool WriteInputSection(ProblemData& pd, int unitIndex, char sep, ReportStore& store) {
    return store.WriteSection(pd.ResultFileName, InputSectionText(pd, unitIndex, sep),
                              OpenMode::Create);
}

bool WriteResultsBefore(ProblemData& pd, int unitIndex, char sep, ReportStore& store) {
    return store.WriteSection(pd.ResultFileName, ResultsBeforeText(pd, unitIndex, sep),
                              OpenMode::Append);
}

bool WriteResultsAfter(ProblemData& pd, int unitIndex, char sep, ReportStore& store) {
    return store.WriteSection(pd.ResultFileName, ResultsAfterText(pd, unitIndex, sep),
                              OpenMode::Append);
}

// Belongs after the results it describes and before the next table: ReportReader assigns a
// distribution to the table read last.
bool WritePressureDistribution(const ProblemData& pd, bool inMPa, char sep, ReportStore& store) {
    return store.WriteSection(pd.ResultFileName, PressureDistributionText(pd, inMPa, sep),
                              OpenMode::Append);
}

}  // namespace corvalith
