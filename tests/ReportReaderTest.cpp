/*
 * Runs ReadReport over whole report texts and compares the structure it returns with what is known
 * about each text. The texts are stored reference reports, reports calculated in memory for
 * settings such as a decimal comma, and copies damaged on purpose. Readable texts must give
 * Contents with the right sections, unit, separator and row counts, while the others must give no
 * Contents and a Problem that says where reading stopped. The case lists are built by functions,
 * so the files are read and the calculations run before the first test body starts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ResultsTestSupport.h"
#include "report/ReportReader.h"

namespace corvalith {
namespace {

using testing::CalculateInMemory;
using testing::GoldenPath;
using testing::ReadFile;

// The four flags follow the order of the sections in a report, so a calculation that stopped early
// has true values first and false ones after them. The table and pressure sections have their own
// flags because the reader returns them as separate optionals.
struct ReaderCase {
    const char* Name;
    std::string Text;
    int Divisions;
    PressureUnit Unit;
    char Separator;
    bool Before, PressureBefore, After, PressureAfter;
};

// Turns CR LF line ends into bare line feeds, so that the reader is also held to accept a report
// whose line ends were converted.
std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// In the two calculated cases the second argument of CalculateInMemory is the unit index, which
// has to agree with the expected unit: 0 goes with KgfPerCm2 and 1 with MPa.
std::vector<ReaderCase> ReaderCases() {
    const auto golden = [](const char* name) { return ReadFile(GoldenPath(name)); };
    using U = PressureUnit;
    return {
        {"DefaultPaSec", golden("default.report.txt"), 20, U::MPa, '.', true, true, true, true},
        {"DefaultGfWideRows", golden("default_gf.report.txt"), 20, U::KgfPerCm2, '.', true, true,
         true, true},
        {"TenDivisions", golden("div10.report.txt"), 10, U::MPa, '.', true, true, true, true},
        {"FaultAfterFirstTables", golden("lip05_partial.report.txt"), 20, U::MPa, '.', true, true,
         false, false},
        {"InputSectionOnly", golden("q0_input_only.report.txt"), 20, U::MPa, '.', false, false,
         false, false},
        {"DecimalCommaGf", CalculateInMemory(20, 0, ',').Report, 20, U::KgfPerCm2, ',', true, true,
         true, true},
        {"HundredDivisionsComma", CalculateInMemory(100, 1, ',').Report, 100, U::MPa, ',', true,
         true, true, true},
        {"LineFeedsOnly", WithoutCarriageReturns(golden("default.report.txt")), 20, U::MPa, '.',
         true, true, true, true},
    };
}

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.Name; }

class ReportReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReportReaderCases, ReadsSectionsUnitAndSeparator) {
    const ReaderCase& c = GetParam();
    const ReportReading reading = ReadReport(c.Text);
    // Has to be fatal, because the next line dereferences the optional, which is undefined when it
    // is empty.
    ASSERT_TRUE(reading.Contents) << reading.Problem;
    const ReportContents& r = *reading.Contents;
    EXPECT_EQ(r.DivisionCount(), c.Divisions);
    EXPECT_EQ(r.Pressure(), c.Unit);
    EXPECT_EQ(r.DecimalSeparator, c.Separator);
    EXPECT_EQ(r.Inputs.size(), 16u);
    EXPECT_EQ(r.Before.has_value(), c.Before);
    EXPECT_EQ(r.PressureBefore.has_value(), c.PressureBefore);
    EXPECT_EQ(r.After.has_value(), c.After);
    EXPECT_EQ(r.PressureAfter.has_value(), c.PressureAfter);
    const auto n = static_cast<std::size_t>(c.Divisions);
    // The flags above have already checked which tables exist, so a missing one is passed over
    // here. The pressure tables are of another type and need a loop of their own.
    for (const auto* table : {&r.Before, &r.After}) {
        if (*table) {
            EXPECT_EQ((*table)->Rows.size(), n);
        }
    }
    for (const auto* table : {&r.PressureBefore, &r.PressureAfter}) {
        if (*table) {
            EXPECT_EQ((*table)->Rows.size(), n);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportReaderCases, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& row) { return std::string(row.param.Name); });

// Numbers straight from the stored report, including the kgf/cm2 rows whose
// four-digit pressures overflow their fields.
TEST(ReportReader, ReadsTheNumbersOfAStoredReport) {
    const auto reading = ReadReport(ReadFile(GoldenPath("default_gf.report.txt")));
    ASSERT_TRUE(reading.Contents) << reading.Problem;
    const ReportContents& r = *reading.Contents;
    EXPECT_EQ(r.ViscosityUnitIndex, 0);
    EXPECT_DOUBLE_EQ(*r.Input("DieLength"), 32.5);
    EXPECT_DOUBLE_EQ(*r.Input("Viscosity"), 1372.9);
    EXPECT_DOUBLE_EQ(*r.Input("FlowIndex"), 0.407);
    const ResultRow& first = r.Before->Rows.front();
    // The position is the middle of the segment: 32.5 over 20 divisions is 1.625 per segment, half
    // of that is 0.8125, and the report shows 0.81.
    EXPECT_DOUBLE_EQ(first.Position, 0.81);
    EXPECT_DOUBLE_EQ(first.ReducedPressure, 1.0);
    EXPECT_DOUBLE_EQ(first.FlowDeviation, -0.073);
    EXPECT_DOUBLE_EQ(first.LipOpening, 0.24);
    // Retention times belong to the table after adjustment and the uniformity to the one before
    // it, so the reader must leave the optional empty where the report has no such value.
    EXPECT_FALSE(first.RetentionTime);
    EXPECT_DOUBLE_EQ(*r.Before->FlowRate, 9.26);
    EXPECT_DOUBLE_EQ(*r.Before->TotalPressure, 5694.23);
    EXPECT_DOUBLE_EQ(*r.Before->Uniformity, 0.9616);
    const PressureRow& p = r.PressureBefore->Rows.front();
    EXPECT_DOUBLE_EQ(p.InletSide, 5694.23);
    EXPECT_DOUBLE_EQ(p.Middle, 5677.68);
    EXPECT_DOUBLE_EQ(p.Slit2Entry, 3850.32);
    EXPECT_DOUBLE_EQ(p.LipEntry, 586.68);
    EXPECT_TRUE(r.After->Rows.back().RetentionTime);
    EXPECT_FALSE(r.After->Uniformity);
}

// Holds the beginning of the expected message, so a case can leave the rest of the wording open.
struct NotAReportCase {
    const char* Name;
    std::string Text;
    const char* ProblemStart;
};

void PrintTo(const NotAReportCase& c, std::ostream* os) { *os << c.Name; }

class NotAReportCases : public ::testing::TestWithParam<NotAReportCase> {};

TEST_P(NotAReportCases, SaysWhy) {
    const auto reading = ReadReport(GetParam().Text);
    EXPECT_FALSE(reading.Contents);
    EXPECT_TRUE(reading.Problem.starts_with(GetParam().ProblemStart)) << reading.Problem;
}

std::vector<NotAReportCase> NotAReportTexts() {
    std::string badRow = ReadFile(GoldenPath("default.report.txt"));
    badRow.replace(badRow.find("0.9940"), 6, "0.99x0");
    std::string missingRow = ReadFile(GoldenPath("default.report.txt"));
    const auto row2 = missingRow.find("  2      2.44");
    missingRow.erase(row2, missingRow.find('\n', row2) + 1 - row2);
    return {
        {"DataFile", ReadFile(GoldenPath("default.dat.txt")), "no [INPUT DATA]"},
        {"Empty", "", "no [INPUT DATA]"},
        {"NumberWithALetter", badRow, "line 25: '0.99x0' is not a number"},
        {"RowMissing", missingRow, "line 25: expected row 2"},
        {"UnknownInput", "\r\n[INPUT DATA]\r\n    Colour = 3\r\n", "line 3: unknown input"},
    };
}

INSTANTIATE_TEST_SUITE_P(Texts, NotAReportCases, ::testing::ValuesIn(NotAReportTexts()),
                         [](const auto& row) { return std::string(row.param.Name); });

// The reason after the colon is the system's own text for a missing path, so the whole message is
// compared.
TEST(ReportReader, FileThatCannotBeOpened) {
    const auto reading = ReadReportFile("/nonexistent/folder/report.txt");
    EXPECT_FALSE(reading.Contents);
    EXPECT_EQ(reading.Problem, "the file can not be opened: No such file or directory");
}

}  // namespace
}  // namespace corvalith
