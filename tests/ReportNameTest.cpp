// Report names that cannot be written, run through the command line binary
// because its exit code is part of the outcome; and an earlier report of the
// same name, which only a calculation past its input checks may empty.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "datafile/DataFile.h"
#include "fuzz/ReportShape.h"
#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

using test::fs::path;

constexpr const char* EarlierText = "an earlier report\r\n";

std::string Golden(const std::string& name) {
    return test::ReadFileIfAny(path(CORVALITH_GOLDEN_DIR) / name).value();
}

struct ReportNameCase {
    const char* name;
    // Prepares the working folder and gives the report name to use.
    std::function<std::string(const path& work)> make;
    int exitCode;
    std::string message;  // the first line on standard error
    // What else must hold in the working folder afterwards.
    std::function<void(const path& work)> after = [](const path&) {};
    bool asOtherUser = false;
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
};

void PrintTo(const ReportNameCase& c, std::ostream* os) { *os << c.name; }

std::function<std::string(const path&)> Name(std::string name) {
    return [name](const path&) { return name; };
}

const std::string FileCanNotOpen = "File can not open!";

const ReportNameCase ReportNameCases[] = {
    {"missing_folder", Name("missing/result.txt"), 3, FileCanNotOpen,
     [](const path& work) { EXPECT_FALSE(test::fs::exists(work / "missing")); }},
    {"read_only_folder",
     [](const path& work) {
         test::fs::create_directory(work / "locked");
         test::fs::permissions(work / "locked",
                               test::fs::perms::owner_read | test::fs::perms::owner_exec |
                                   test::fs::perms::others_read | test::fs::perms::others_exec);
         return std::string("locked/result.txt");
     },
     3, FileCanNotOpen, [](const path& work) { EXPECT_TRUE(test::fs::is_empty(work / "locked")); },
     true},
    {"empty_name", Name(""), 3, FileCanNotOpen},
    {"name_of_a_folder",
     [](const path& work) {
         test::fs::create_directory(work / "reports");
         test::WriteFile(work / "reports" / "kept.txt", EarlierText);
         return std::string("reports");
     },
     3, FileCanNotOpen,
     [](const path& work) {
         EXPECT_EQ(test::ReadFileIfAny(work / "reports" / "kept.txt"), EarlierText);
     }},
    {"device_that_is_always_full", Name("/dev/full"), 3,
     "The report file \"/dev/full\" could not be written: No space left on device."},
    {"name_longer_than_the_file_system_allows", Name(std::string(300, 'r') + ".txt"), 3,
     FileCanNotOpen},
    {"path_longer_than_the_system_allows",
     [](const path& work) {
         std::string name;
         for (int i = 0; i < 2100; ++i) name += "d/";
         (void)work;
         return name + "result.txt";
     },
     3, FileCanNotOpen},
    // The disk fills while the results before adjustment are written: the
    // input section is there in full, the section cut off stays cut off.
    {"write_fails_part_way", Name("result.txt"), 3,
     "The report file \"result.txt\" could not be written: File too large.",
     [](const path& work) {
         const std::string report = test::ReadFileIfAny(work / "result.txt").value();
         ASSERT_EQ(report.size(), 2048U);
         EXPECT_EQ(report, Golden("default.report.txt").substr(0, 2048));
         const std::string first = report.substr(0, report.find("[RESULTS BEFORE"));
         EXPECT_EQ(check::WholeSections(first), 1);
     },
     false, rlim_t{2048}},
};

class ReportNameTable : public ::testing::TestWithParam<ReportNameCase> {};

TEST_P(ReportNameTable, GetsItsMessageAndLosesNothing) {
    const ReportNameCase& c = GetParam();
    test::TempFolder folder;
    const path work = folder.Path() / "work";
    test::fs::create_directory(work);
    test::fs::permissions(work, test::fs::perms::others_read | test::fs::perms::others_exec,
                          test::fs::perm_options::add);
    test::WriteFile(work / "earlier.txt", EarlierText);
    const std::string name = c.make(work);

    test::CliOptions options;
    options.workDir = work;
    options.asOtherUser = c.asOtherUser && test::RunningAsRoot();
    options.fileSizeLimit = c.fileSizeLimit;
    const test::CliRun run = test::RunCli({"-o", name, "--decimal-separator", "."}, options);
    if (run.notStarted && options.asOtherUser) {
        GTEST_SKIP() << "running as root, and the other user cannot run the binary";
    }
    ASSERT_FALSE(run.notStarted) << run.err;

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.FirstErrorLine(), c.message);
    // The one message, and no summary of a finished calculation.
    EXPECT_EQ(run.err, c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::ReadFileIfAny(work / "earlier.txt"), EarlierText);
    c.after(work);
}

INSTANTIATE_TEST_SUITE_P(ReportNames, ReportNameTable, ::testing::ValuesIn(ReportNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

// An earlier report under the same name stays as it was until a calculation
// gets past its input checks; from then on it holds this calculation's
// sections only.
struct EarlierReportCase {
    const char* name;
    int field;  // 1 to 16
    std::string text;
    int exitCode;
    // The reference report it must then hold; empty: the earlier report stays.
    std::string golden;
};

void PrintTo(const EarlierReportCase& c, std::ostream* os) { *os << c.name; }

const EarlierReportCase EarlierReportCases[] = {
    {"division_count_not_enough", 12, "9", 1, ""},
    {"division_count_not_proper", 12, "20.0", 1, ""},
    {"field_not_a_number", 13, "abc", 1, ""},
    {"field_beyond_a_double", 1, "1e400", 2, ""},
    {"fault_after_the_input_section", 13, "0", 2, "q0_input_only.report.txt"},
    {"fault_after_the_first_settlement", 4, "0.5", 2, "lip05_partial.report.txt"},
    {"finished", 1, "32.5", 0, "default.report.txt"},
};

class EarlierReportTable : public ::testing::TestWithParam<EarlierReportCase> {};

TEST_P(EarlierReportTable, IsEmptiedOnlyPastTheInputChecks) {
    const EarlierReportCase& c = GetParam();
    test::TempFolder folder;
    InputFields fields = DefaultInputFields('.');
    fields.Texts[static_cast<std::size_t>(c.field - 1)] = c.text;
    test::WriteFile(folder.Path() / "die.txt", DataFileText(fields));
    test::WriteFile(folder.Path() / "result.txt", EarlierText);

    test::CliOptions options;
    options.workDir = folder.Path();
    const test::CliRun run =
        test::RunCli({"die.txt", "-o", "result.txt", "--decimal-separator", "."}, options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string report = test::ReadFileIfAny(folder.Path() / "result.txt").value();
    if (c.golden.empty()) {
        EXPECT_EQ(report, EarlierText);
    } else {
        EXPECT_EQ(report, Golden(c.golden));
    }
}

INSTANTIATE_TEST_SUITE_P(ReportNames, EarlierReportTable, ::testing::ValuesIn(EarlierReportCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvalith
