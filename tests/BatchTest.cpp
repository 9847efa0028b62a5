/*
 * Runs whole batches on real files in a scratch folder and compares the entries, the written
 * reports and the CSV summary with stored results. A fixture gives each test its own root folder
 * with an "in" subfolder; the tests fill it and create the "out" folder themselves before calling
 * RunBatch. Data goes from folder names through CollectBatchFiles to a file list, and from there
 * through RunBatch to one entry per file in list order. The checks pair files, entries and
 * expected rows by index, so that order matters as much as the contents.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "ResultsTestSupport.h"
#include "cli/Batch.h"

namespace corvalith {
namespace {

namespace fs = std::filesystem;
using testing::GoldenPath;
using testing::ReadFile;
using testing::WriteFile;

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep tests apart when several test processes run at
        // once, since they share the system's temporary folder.
        root_ = fs::temp_directory_path() /
                ("corvalith-batch-" + std::to_string(::getpid()) + "-" + info->name());
        // A crashed run can leave its folder behind and process ids are reused. fs::copy_file
        // throws when its target exists, so old files must go first.
        fs::remove_all(root_);
        fs::create_directories(root_ / "in");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string In(const std::string& name) const { return (root_ / "in" / name).string(); }
    void CopyGolden(const std::string& from, const std::string& to) const {
        fs::copy_file(GoldenPath(from), In(to));
    }

    fs::path root_;
};

// Good dies and every kind of bad one, shared among two threads: each file
// gets the outcome it gets alone, and the good reports are the stored ones.
TEST_F(BatchTest, BadFilesAmongGoodOnesStopNothing) {
    CopyGolden("default.dat.txt", "a_default.dat.txt");
    WriteFile(In("b_not_data.txt"), "just a note\r\n");
    CopyGolden("div10.dat.txt", "c_div10.dat.txt");
    CopyGolden("div9_message.dat.txt", "d_div9.dat.txt");
    CopyGolden("q0_input_only.dat.txt", "e_q0.dat.txt");
    CopyGolden("default_gf.dat.txt", "f_gf.txt");
    // This name must be left out by the collection: seven files lie in the folder and six are
    // expected.
    WriteFile(In("g_old.report.txt"), "a report from an earlier batch, not an input");

    std::string problem;
    const auto files = CollectBatchFiles({(root_ / "in").string()}, problem);
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_EQ(files.size(), 6u);

    BatchOptions options;
    options.OutDir = (root_ / "out").string();
    options.Threads = 2;
    fs::create_directories(options.OutDir);
    const auto entries = RunBatch(files, options);
    // A fatal check, because the loop below indexes entries, files and expected with the same k.
    ASSERT_EQ(entries.size(), files.size());

    struct Expected {
        const char* Report;
        const char* Outcome;
        const char* MessageStart;
        const char* Golden;  // the stored report it must equal, if any
    };
    // The prefixes a_ to f_ fix the sorted order these rows rely on. Both .dat.txt and plain .txt
    // endings are replaced by .report.txt. The e_q0 row shows that a report can exist without a
    // finished calculation: it is written as far as the fault and must still match its stored
    // text.
    const Expected expected[] = {
        {"a_default.report.txt", "finished", "", "default.report.txt"},
        {"b_not_data.report.txt", "input refused", "\"", nullptr},
        {"c_div10.report.txt", "finished", "", "div10.report.txt"},
        {"d_div9.report.txt", "input refused", "Number ot Division is not enough", nullptr},
        {"e_q0.report.txt", "arithmetic fault", "0 による浮動小数点数除算.",
         "q0_input_only.report.txt"},
        {"f_gf.report.txt", "finished", "", "default_gf.report.txt"},
    };
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const BatchEntry& e = entries[k];
        SCOPED_TRACE(e.File);
        EXPECT_EQ(e.File, files[k]);
        EXPECT_EQ(fs::path(e.Report).filename(), expected[k].Report);
        EXPECT_EQ(e.Outcome, expected[k].Outcome);
        EXPECT_TRUE(e.Message.starts_with(expected[k].MessageStart)) << e.Message;
        // A refused input keeps its report name in the entry, but no file may be created under it.
        EXPECT_EQ(fs::exists(e.Report), expected[k].Golden != nullptr);
        if (expected[k].Golden != nullptr) {
            EXPECT_EQ(ReadFile(e.Report), ReadFile(GoldenPath(expected[k].Golden)));
        }
        // The figures depend on finishing, not on having a report: e_q0 has a report and no lip
        // opening.
        EXPECT_EQ(e.MaxLipOpening.has_value(), e.Finished());
    }
    EXPECT_TRUE(entries[1].Message.ends_with(" is not a correct data file!"));

    // The default die: 5.694 MPa, uniformity 0.9616, lip 0.218 to 0.291 cm.
    const BatchEntry& d = entries[0];
    EXPECT_EQ(d.PressureUnit, "MPa");
    EXPECT_NEAR(*d.TotalPressure, 5.694, 0.0005);
    EXPECT_NEAR(*d.UniformityBefore, 0.9616, 0.00005);
    EXPECT_LT(*d.MaxAbsDeviationAfter, 0.01);
    EXPECT_NEAR(*d.MinLipOpening, 0.218, 0.0005);
    EXPECT_NEAR(*d.MaxLipOpening, 0.291, 0.0005);
    EXPECT_EQ(entries[5].PressureUnit, "kgf/cm2");
    EXPECT_NEAR(*entries[5].TotalPressure, 5694.23, 0.005);

    std::istringstream summary(BatchSummaryCsv(entries));
    std::string line;
    std::getline(summary, line);
    EXPECT_EQ(line,
              "file,report,outcome,message,total_pressure,pressure_unit,uniformity_before,"
              "max_abs_deviation_after,min_lip_opening_cm,max_lip_opening_cm");
    std::size_t rows = 0;
    // One line per entry also means that a message may not bring a line break into the summary, as
    // that would split its row and break the match with files[rows].
    while (std::getline(summary, line)) {
        EXPECT_TRUE(line.starts_with(files[rows])) << line;
        ++rows;
    }
    EXPECT_EQ(rows, files.size());
}

// Both die.txt and die.dat.txt shorten to "die", so the second report gets the suffix -2 instead
// of overwriting the first. Comparing the second with the div10 report shows that name and
// contents stay paired.
TEST_F(BatchTest, SameNameFromTwoFoldersGetsTwoReports) {
    fs::create_directories(root_ / "in" / "second");
    CopyGolden("default.dat.txt", "die.txt");
    fs::copy_file(GoldenPath("div10.dat.txt"), root_ / "in" / "second" / "die.dat.txt");
    BatchOptions options;
    options.OutDir = (root_ / "out").string();
    fs::create_directories(options.OutDir);
    const auto entries =
        RunBatch({In("die.txt"), (root_ / "in" / "second" / "die.dat.txt").string()}, options);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(fs::path(entries[0].Report).filename(), "die.report.txt");
    EXPECT_EQ(fs::path(entries[1].Report).filename(), "die-2.report.txt");
    EXPECT_EQ(ReadFile(entries[1].Report), ReadFile(GoldenPath("div10.report.txt")));
}

// The missing name is reported through problem with an empty list, not by an exception, so callers
// have to look at problem.
TEST_F(BatchTest, NameThatIsNeitherFileNorFolder) {
    std::string problem;
    EXPECT_TRUE(CollectBatchFiles({In("missing.txt")}, problem).empty());
    EXPECT_EQ(problem, "'" + In("missing.txt") + "' is neither a file nor a folder");
}

}  // namespace
}  // namespace corvalith
