#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "datafile/DataFile.h"
#include "tests/CalculationFixture.h"
#include "tests/TestSupport.h"

namespace corvalith {
namespace {

DataLines LinesOf(const InputFields& fields) {
    DataLines lines;
    const std::string text = DataFileText(fields);
    std::size_t start = 0;
    for (auto& line : lines) {
        const std::size_t end = text.find("\r\n", start);
        line = text.substr(start, end - start);
        start = end + 2;
    }
    return lines;
}

struct ValueCase {
    const char* name;
    const char* line;
    const char* value;
};

const ValueCase ValueCases[] = {
    {"unit_after_value", "Die Length (cm) =32.5 cm", "32.5"},
    {"empty_key", "=   8.0", "8.0"},
    {"first_equals_counts", "a = b = c", "b"},
    {"empty_value", "Number of Division =", ""},
    {"tab_stays_in_value", "Die Length (cm) =\t32.5", "\t32.5"},
};

class LineValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(LineValueTest, ValueIsCutAtTheFirstBlank) {
    const ValueCase& c = GetParam();
    InputFields fields = DefaultInputFields('.');
    DataLines lines = LinesOf(fields);
    lines[0] = c.line;
    RecordingMessages messages;
    ASSERT_TRUE(ApplyDataLines(lines, "/d/die.txt", fields, messages));
    EXPECT_EQ(fields.Texts[0], c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineValueTest, testing::ValuesIn(ValueCases), RowName());

TEST(ApplyDataLinesTest, SampleRestoresDefaultsAndKeepsDisabledFields) {
    InputFields fields = DefaultInputFields('.');
    DataLines lines = LinesOf(fields);
    lines[13] = "Standard Viscosity of Fluid (Pa.s) = 999";
    lines[14] = "Standard Shear Rate (1/sec) = 1";
    lines[15] = "Flow Index of Power Law Fluid = 1";
    lines[16] = "Viscosity Unit = 1 (Pa.s)";
    InputFields changed = fields;
    changed.Texts[0] = "99";
    changed.Texts[11] = "";
    changed.UnitIndex = 0;
    RecordingMessages messages;
    ASSERT_TRUE(ApplyDataLines(lines, "/d/die.txt", changed, messages));
    EXPECT_EQ(changed.Texts, fields.Texts);
    EXPECT_EQ(changed.UnitIndex, 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ApplyDataLinesTest, LineWithoutEqualsChangesNothing) {
    const InputFields before = DefaultInputFields('.');
    for (std::size_t broken : {std::size_t{4}, std::size_t{16}}) {
        DataLines lines = LinesOf(before);
        lines[0] = "Die Length (cm) = 50";
        lines[broken] = "no equals sign here";
        InputFields fields = before;
        RecordingMessages messages;
        EXPECT_FALSE(ApplyDataLines(lines, "/home/u/die.txt", fields, messages));
        EXPECT_EQ(messages.shown,
                  std::vector<std::string>{"\"/home/u/die.txt\" is not a correct data file!"});
        EXPECT_EQ(fields.Texts, before.Texts);
    }
}

TEST(ApplyDataLinesTest, UnitLineMustBeExactlyZeroOrOne) {
    for (const char* unit : {"2", "1.0", "01", "", "Pa.s"}) {
        InputFields fields = DefaultInputFields('.');
        DataLines lines = LinesOf(fields);
        lines[0] = "Die Length (cm) = 50";
        lines[16] = std::string("Viscosity Unit = ") + unit;
        RecordingMessages messages;
        EXPECT_FALSE(ApplyDataLines(lines, "/d/die.txt", fields, messages)) << unit;
        EXPECT_EQ(messages.shown, std::vector<std::string>{"Input Data No.17 is not correct!"});
        EXPECT_EQ(fields.Texts[0], "50") << "fields 1 to 16 are applied first";
        EXPECT_EQ(fields.UnitIndex, 1);
    }
    InputFields fields = DefaultInputFields('.');
    DataLines lines = LinesOf(fields);
    lines[16] = "Viscosity Unit = 0";
    RecordingMessages messages;
    EXPECT_TRUE(ApplyDataLines(lines, "/d/die.txt", fields, messages));
    EXPECT_EQ(fields.UnitIndex, 0);
    EXPECT_EQ(fields.Texts[13], "1372.9");
}

class ReadDataLinesTest : public testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
        return path_;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    // One file per test and process: ctest runs these tests side by side.
    std::string path_ = testing::TempDir() + "corvalith_data_lines_" +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(::getpid()) + ".txt";
};

TEST_F(ReadDataLinesTest, LineEndsCarriageReturnsAndEndOfFile) {
    const std::string bytes =
        "a=1\r\nb=2\nc\r=3\r\nd=4\x1a"
        "e=5\r\n";
    auto lines = ReadDataLines(Write(bytes));
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, DataLinesFromText(bytes));
    EXPECT_EQ((*lines)[0], "a=1");
    EXPECT_EQ((*lines)[1], "b=2");
    EXPECT_EQ((*lines)[2], "c=3");
    EXPECT_EQ((*lines)[3], "d=4");
    EXPECT_EQ((*lines)[4], "");
    EXPECT_EQ((*lines)[16], "");
}

TEST_F(ReadDataLinesTest, OnlyTheFirstSeventeenLinesAreRead) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "k=" + std::to_string(i) + "\r\n";
    auto lines = ReadDataLines(Write(text));
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[16], "k=17");
    EXPECT_EQ(*lines, DataLinesFromText(text));
}

TEST_F(ReadDataLinesTest, MissingFileOrFolderCannotBeRead) {
    EXPECT_FALSE(ReadDataLines(testing::TempDir() + "no such file.txt"));
    EXPECT_FALSE(ReadDataLines(testing::TempDir()));
}

TEST(DataFileTextTest, TemplateRoundTripsThroughTheReader) {
    InputFields fields = DefaultInputFields('.');
    fields.UnitIndex = 0;
    const std::string text = DataFileText(fields);
    EXPECT_EQ(text.substr(0, 24), "Die Length (cm) = 32.5\r\n");
    EXPECT_NE(text.find("Standard Viscosity of Fluid (gf.s/cm2) = 1372.9\r\n"), std::string::npos);
    InputFields read = DefaultInputFields('.');
    RecordingMessages messages;
    ASSERT_TRUE(ApplyDataLines(LinesOf(fields), "x", read, messages));
    EXPECT_EQ(read.Texts, fields.Texts);
    EXPECT_EQ(read.UnitIndex, 0);
}

}  // namespace
}  // namespace corvalith
