// Inputs and report names that used to hang the command line: endless
// devices, FIFOs without a writer or a reader, standard input and output.
// Each row runs the real binary under a ctest timeout, so a regression fails
// instead of hanging the suite.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "FaultTestSupport.h"
#include "datafile/DataFile.h"
#include "report/InputFile.h"

namespace corvalith {
namespace {

namespace fs = test::fs;

// A result without a value throws here, so a golden text that can not be read ends the test
// instead of being compared as an empty string.
std::string Golden(const std::string& name) {
    return test::ReadFileIfAny(fs::path(CORVALITH_GOLDEN_DIR) / name).value();
}

// The default die's data file with line 1 padded by blanks after its value
// (which ends at the first blank) to `bytes` in all.
std::string DefaultDataOfSize(std::size_t bytes) {
    // `bytes` must be at least the golden file's own size: the difference below is unsigned, and a
    // smaller target would wrap to a huge count that insert refuses with an exception.
    std::string text = Golden("default.dat.txt");
    const std::size_t lineEnd = text.find("\r\n");
    text.insert(lineEnd, bytes - text.size(), ' ');
    return text;
}

// Returns its argument so that a row can create the FIFO inside its argument list. The path must
// not exist yet: mkfifo fails on an existing name, and that aborts the whole test program, not
// just one row.
fs::path MakeFifo(const fs::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
    return path;
}

// A child that opens `fifo` for writing (waiting for a reader) and writes
// `text`; killed after the run if no reader ever came.
pid_t WriterInto(const fs::path& fifo, const std::string& text) {
    // A separate process is needed because opening a FIFO for writing blocks until someone opens
    // it for reading, and here the reader starts later. The child leaves through _exit, which
    // skips the exit handlers and the stdio buffers it inherited from the test program.
    const pid_t pid = ::fork();
    if (pid == 0) {
        test::WriteFile(fifo, text);
        ::_exit(0);
    }
    // Only the parent gets here, with the child's id, or -1 if fork failed. The caller has to reap
    // the child with waitpid.
    return pid;
}

// Names what a run must leave behind; the switch at the end of the table test turns each value
// into its checks on standard output and on the work folder.
enum class Report {
    None,               // no report file, nothing on standard output
    File,               // report.txt is the default die's report
    StandardOutput,     // standard output is the report and nothing else
    OutputThenSummary,  // standard output is the report, then the summary
};

struct RunSetup {
    std::vector<std::string> args;
    test::CliOptions options;
    // Stays -1 for rows without a writer process; the test signals and reaps positive ids only.
    pid_t helper = -1;
};

// One row of the table: how to prepare the run, and the exit code, error text and output expected
// from it.
struct NoHangCase {
    const char* name;
    // A function rather than finished arguments, because the table is built before any test runs,
    // while the temporary folder and the FIFOs in it exist only during a test.
    std::function<RunSetup(const fs::path& folder)> make;
    // Also selects how `err` is compared: with 0 only the first line of standard error counts,
    // with any other code the whole text must match.
    int exitCode;
    // Standard error, %s standing for the folder; or its first line where
    // the summary follows.
    std::string err;
    Report report;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const NoHangCase& c, std::ostream* os) { *os << c.name; }

const NoHangCase NoHangCases[] = {
    {"endless_device_is_not_a_data_file",
     [](const fs::path&) {
         // Reading /dev/zero never reaches an end of file, so the row passes only if the program
         // stops reading by itself.
         return RunSetup{{"/dev/zero", "-o", "report.txt"}, {}};
     },
     1, "\"/dev/zero\" is not a correct data file!\n", Report::None},
    {"data_file_at_the_byte_bound_loads",
     [](const fs::path& folder) {
         // The limit is inclusive: a file of exactly DataFileByteLimit bytes still loads, and the
         // next row shows that one byte more is refused.
         test::WriteFile(folder / "die.txt", DefaultDataOfSize(DataFileByteLimit));
         return RunSetup{{(folder / "die.txt").string(), "-o", "report.txt"}, {}};
     },
     0, "", Report::File},
    {"data_file_one_byte_past_the_bound_is_not_a_data_file",
     [](const fs::path& folder) {
         test::WriteFile(folder / "die.txt", DefaultDataOfSize(DataFileByteLimit + 1));
         return RunSetup{{(folder / "die.txt").string(), "-o", "report.txt"}, {}};
     },
     1, "\"%s/die.txt\" is not a correct data file!\n", Report::None},
    {"fifo_without_writer_cannot_be_opened",
     [](const fs::path& folder) {
         return RunSetup{{MakeFifo(folder / "die.txt").string(), "-o", "report.txt"}, {}};
     },
     1, "Data file can not open!\n", Report::None},
    {"fifo_delivering_a_data_file_loads",
     [](const fs::path& folder) {
         // The FIFO has to exist before the writer is forked, since the child opens it by name
         // straight away.
         const fs::path fifo = MakeFifo(folder / "die.txt");
         RunSetup s{{fifo.string(), "-o", "report.txt"}, {}};
         // The child waits in its open until the binary under test opens the other end, so it does
         // not matter which of the two gets there first.
         s.helper = WriterInto(fifo, Golden("default.dat.txt"));
         return s;
     },
     0, "", Report::File},
    {"standard_input_from_a_file",
     [](const fs::path&) {
         RunSetup s{{"-", "-o", "report.txt"}, {}};
         s.options.stdinFile = fs::path(CORVALITH_GOLDEN_DIR) / "default.dat.txt";
         return s;
     },
     0, "", Report::File},
    {"standard_input_from_a_pipe",
     [](const fs::path&) {
         RunSetup s{{"-", "-o", "report.txt"}, {}};
         s.options.stdinBytes = Golden("default.dat.txt");
         return s;
     },
     0, "", Report::File},
    {"standard_input_pipe_that_never_delivers",
     [](const fs::path&) {
         RunSetup s{{"-", "-o", "report.txt"}, {}};
         // Differs from the row before in that no bytes ever arrive; the outcome expected is the
         // one of a data file that can not be opened.
         s.options.stdinPipeStaysEmpty = true;
         return s;
     },
     1, "Data file can not open!\n", Report::None},
    {"report_fifo_without_reader_cannot_be_opened",
     [](const fs::path& folder) {
         // The blocked side is the output here, and the exit code is 3, where the refused inputs
         // above give 1. No data file is named, so the default die is calculated.
         return RunSetup{{"-o", MakeFifo(folder / "report.txt").string()}, {}};
     },
     3, "File can not open!\n", Report::None},
    {"report_on_standard_output_summary_on_standard_error",
     [](const fs::path&) {
         return RunSetup{{"-o", "-"}, {}};
     },
     0, "Report: standard output", Report::StandardOutput},
    {"report_into_dev_stdout_as_a_pipe",
     [](const fs::path&) {
         RunSetup s{{"-o", "/dev/stdout"}, {}};
         // With standard output a pipe, the name /dev/stdout leads into the same stream that the
         // summary uses, so the report has to come first and whole, with the summary after it.
         s.options.stdoutPipe = true;
         return s;
     },
     0, "", Report::OutputThenSummary},
};

class NoHangTable : public ::testing::TestWithParam<NoHangCase> {};

TEST_P(NoHangTable, FinishesWithItsOutcome) {
    const NoHangCase& c = GetParam();
    test::TempFolder folder;
    // The row's inputs are made directly in the temporary folder and the binary runs in "work"
    // below it, so anything found in "work" afterwards was written by the run.
    RunSetup setup = c.make(folder.Path());
    fs::create_directory(folder.Path() / "work");
    setup.options.workDir = folder.Path() / "work";
    const test::CliRun run = test::RunCli(setup.args, setup.options);
    // The check matters beyond rows without a helper: kill with -1 would signal every process the
    // user may signal. Killing first keeps waitpid from blocking on a writer that never found a
    // reader.
    if (setup.helper > 0) {
        ::kill(setup.helper, SIGKILL);
        ::waitpid(setup.helper, nullptr, 0);
    }

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::string err = c.err;
    if (const auto at = err.find("%s"); at != std::string::npos)
        err.replace(at, 2, folder.Path().string());
    // An empty expected text has no newline, so find gives npos and substr returns it whole: a
    // successful row with "" requires an empty first error line.
    if (c.exitCode == 0) {
        EXPECT_EQ(run.FirstErrorLine(), err.substr(0, err.find('\n')));
    } else {
        EXPECT_EQ(run.err, err);
    }
    const std::string report = Golden("default.report.txt");
    const auto written = test::ReadFileIfAny(folder.Path() / "work" / "report.txt");
    switch (c.report) {
        case Report::None:
            EXPECT_TRUE(run.out.empty());
            EXPECT_TRUE(fs::is_empty(folder.Path() / "work"));
            break;
        case Report::File:
            // `written` holds no value if the file is missing, which compares unequal to the
            // report, so a missing file fails here too.
            EXPECT_EQ(written, report);
            EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
                      "Report: " + (folder.Path() / "work" / "report.txt").string());
            break;
        case Report::StandardOutput:
            EXPECT_EQ(run.out, report);
            EXPECT_TRUE(fs::is_empty(folder.Path() / "work"));
            break;
        case Report::OutputThenSummary:
            EXPECT_EQ(run.out.substr(0, report.size()), report);
            // The 21 characters are "Report: " (8), "/dev/stdout" (11), the newline and the first
            // letter of the summary's next line, which proves that more than one summary line
            // follows the report.
            EXPECT_EQ(run.out.substr(report.size(), 21), "Report: /dev/stdout\nB");
            break;
    }
}

// The row names become parts of test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cli, NoHangTable, ::testing::ValuesIn(NoHangCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Every other file a user names goes through one reader: bounded in bytes,
// never waiting for a FIFO's writer longer than the wait limit.
TEST(InputFileTest, ReadsBoundedAndNeverWaitsForever) {
    test::TempFolder folder;
    test::WriteFile(folder.Path() / "ten.txt", "0123456789");
    const auto read = [&](const std::string& name, std::size_t limit, OverLimit over) {
        // Absolute names such as /dev/zero are passed on as they are; the others are looked up in
        // the temporary folder.
        const std::string path = name.front() == '/' ? name : (folder.Path() / name).string();
        return ReadInputFile(path, limit, over);
    };
    struct Row {
        const char* name;
        std::size_t limit;
        OverLimit over;
        // No value means the file was refused, while an empty string is a successful read of
        // nothing, as the /dev/null row expects.
        std::optional<std::string> text;
        std::string problem;
        bool cut;
    };
    // The ten-byte file shows both policies: limit 10 admits it whole, limit 9 with Refuse gives a
    // problem and no text, and limit 4 with Cut gives "0123" with WasCut set and no problem.
    const Row rows[] = {
        {"ten.txt", 10, OverLimit::Refuse, "0123456789", "", false},
        {"ten.txt", 9, OverLimit::Refuse, std::nullopt, "is larger than 9 bytes", false},
        {"ten.txt", 4, OverLimit::Cut, "0123", "", true},
        {"missing.txt", 10, OverLimit::Refuse, std::nullopt,
         "can not be opened: No such file or directory", false},
        {"/dev/zero", 1000, OverLimit::Refuse, std::nullopt, "is larger than 1000 bytes", false},
        {"/dev/null", 1000, OverLimit::Refuse, "", "", false},
        {".", 1000, OverLimit::Refuse, std::nullopt, "can not be read: Is a directory", false},
    };
    for (const Row& r : rows) {
        const InputText got = read(r.name, r.limit, r.over);
        EXPECT_EQ(got.Text, r.text) << r.name << " " << r.limit;
        EXPECT_EQ(got.Problem, r.problem) << r.name << " " << r.limit;
        EXPECT_EQ(got.WasCut, r.cut) << r.name << " " << r.limit;
    }
    const fs::path fifo = MakeFifo(folder.Path() / "fifo");
    // No writer exists yet, so this call uses up the full wait. The writer is forked only
    // afterwards, and the same FIFO must then deliver its text.
    EXPECT_EQ(ReadInputFile(fifo.string(), 100).Problem, "did not arrive within 5 s");
    const pid_t writer = WriterInto(fifo, "delivered");
    EXPECT_EQ(ReadInputFile(fifo.string(), 100).Text, "delivered");
    ::waitpid(writer, nullptr, 0);
}

// The command line's other inputs, each a FIFO nobody writes or an endless
// device: a message naming the file and exit code 1, never a wait.
TEST(NoHangOtherFilesTest, CommandLineRefusesWithTheReason) {
    test::TempFolder folder;
    const std::string fifo = MakeFifo(folder.Path() / "input").string();
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    // The rows expect the complete standard error, so a further line of output would fail them as
    // well.
    const Row rows[] = {
        {{"fit-fluid", fifo}, fifo + ": the viscosity curve did not arrive within 5 s\n"},
        {{"fit-fluid", "/dev/zero"},
         "/dev/zero: the viscosity curve is larger than 1048576 bytes\n"},
        {{"materials", "--materials", fifo},
         "Materials file not used: " + fifo + ": the materials file did not arrive within 5 s\n"},
        {{"materials", "--materials", "/dev/zero"},
         "Materials file not used: /dev/zero: the materials file is larger than 1048576 bytes\n"},
        {{"bolts", "--pitch", "25.4", "--first", "12.7", "--lead", "0.5", "--current", fifo},
         "--current " + fifo + ": the file did not arrive within 5 s\n"},
        {{"bolts", "--pitch", "25.4", "--first", "12.7", "--lead", "0.5", "--influence",
          "/dev/zero"},
         "--influence /dev/zero: the file is larger than 1048576 bytes\n"},
    };
    for (const Row& r : rows) {
        // Runs for every row; create_directories accepts a folder that is already there, and the
        // check at the end of the loop makes sure the next row finds it empty.
        fs::create_directories(folder.Path() / "work");
        test::CliOptions options;
        options.workDir = folder.Path() / "work";
        const test::CliRun run = test::RunCli(r.args, options);
        EXPECT_EQ(run.exitCode, 1) << r.args[0] << " " << run.err;
        EXPECT_EQ(run.err, r.err) << r.args[0];
        EXPECT_TRUE(fs::is_empty(folder.Path() / "work")) << r.args[0];
    }
}

}  // namespace
}  // namespace corvalith
