// Data files that are broken, odd or out of reach: each one either loads,
// is refused with its message, or cannot be opened, and a refused file
// changes nothing in the window.
//
// A UTF-8 byte-order mark gets no special treatment: its three bytes become
// part of the key of line 1, and keys are ignored, so a file with a mark
// loads like one without; only when line 1 has no "=" is the file refused,
// as it would be without the mark.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "datafile/DataFile.h"
#include "tests/FaultTestSupport.h"

namespace corvalith {
namespace {

using test::fs::path;

enum class Load { CannotOpen, NotADataFile, BadUnit, Loaded };

struct DataFileCase {
    const char* name;
    // Builds the case in the given folder and gives the path the user chose.
    std::function<path(const path& folder)> make;
    Load expected;
    // Edit1 after a load that applied lines 1 to 13.
    std::string edit1 = "32.5";
    // Unreadable by permission: root reads it as another user.
    bool asOtherUser = false;
    // Zeros that follow `edit1` (a value too long to keep in the table).
    std::size_t edit1Zeros = 0;
};

std::string DefaultFile() { return DataFileText(DefaultInputFields('.')); }

// The default file with each line changed by `edit`, joined with `end`.
std::string EditedLines(const std::function<std::string(int, const std::string&)>& edit,
                        const std::string& end = "\r\n") {
    std::string file = DefaultFile();
    std::string out;
    int number = 1;
    for (std::size_t start = 0; start < file.size(); ++number) {
        const std::size_t stop = file.find("\r\n", start);
        out += edit(number, file.substr(start, stop - start)) + end;
        start = stop + 2;
    }
    return out;
}

// A case whose file holds what `content` gives, built only when it runs.
std::function<path(const path&)> FileOf(std::string (*content)()) {
    return [content](const path& folder) {
        const path p = folder / "data.txt";
        test::WriteFile(p, content());
        return p;
    };
}

std::string Without(std::string s, const std::string& tail) {
    return s.substr(0, s.size() - tail.size());
}

const DataFileCase DataFileCases[] = {
    {"binary_bytes", FileOf([] {
         std::string bytes;
         for (int c = 0; c < 4096; ++c) bytes += static_cast<char>(c * 7 % 256);
         return bytes;
     }),
     Load::NotADataFile},
    {"binary_bytes_after_the_values", FileOf([] {
         return EditedLines([](int, const std::string& line) {
             return line + " \x80\xfe\xff\x01\x7f" + std::string(1, '\0') + "\t=";
         });
     }),
     Load::Loaded},
    {"nul_bytes_in_key_and_value", FileOf([] {
         return EditedLines([](int n, const std::string& line) {
             const char nul = '\0';
             return n == 1 ? std::string("Die") + nul + "Length = 32" + nul + "5" : line;
         });
     }),
     Load::Loaded, std::string("32") + '\0' + "5"},
    // Past the byte bound of a data file (DataFileByteLimit), whatever the
    // long line holds.
    {"line_of_10_mb_after_the_value", FileOf([] {
         return EditedLines([](int n, const std::string& line) {
             return n == 1 ? line + " " + std::string(10 << 20, 'x') : line;
         });
     }),
     Load::NotADataFile},
    {"value_of_10_mb", FileOf([] {
         return EditedLines([](int n, const std::string& line) {
             return n == 1 ? line + std::string(10 << 20, '0') : line;
         });
     }),
     Load::NotADataFile},
    {"no_final_line_end", FileOf([] { return Without(DefaultFile(), "\r\n"); }), Load::Loaded},
    {"lf_line_ends",
     FileOf([] { return EditedLines([](int, const std::string& l) { return l; }, "\n"); }),
     Load::Loaded},
    // A CR not followed by LF is dropped: the whole file is one line.
    {"cr_only_line_ends",
     FileOf([] { return EditedLines([](int, const std::string& l) { return l; }, "\r"); }),
     Load::NotADataFile},
    {"ctrl_z_after_line_9", FileOf([] {
         return EditedLines([](int n, const std::string& l) { return n == 9 ? l + "\x1a" : l; });
     }),
     Load::NotADataFile},
    {"ctrl_z_after_the_last_line",
     FileOf([] { return DefaultFile() + "\x1a" + "no equals sign\r\n"; }), Load::Loaded},
    {"ctrl_z_inside_line_17",
     FileOf([] { return Without(DefaultFile(), "\r\n") + "\x1a" + "9\r\n"; }), Load::Loaded},
    {"sixteen_lines",
     FileOf([] { return DefaultFile().substr(0, DefaultFile().rfind("Viscosity Unit")); }),
     Load::NotADataFile},
    {"empty_file", FileOf([] { return std::string(); }), Load::NotADataFile},
    {"more_than_17_lines", FileOf([] { return DefaultFile() + "no equals sign\r\n"; }),
     Load::Loaded},
    {"utf8_byte_order_mark", FileOf([] { return "\xef\xbb\xbf" + DefaultFile(); }), Load::Loaded},
    {"utf8_byte_order_mark_before_a_line_without_equals", FileOf([] {
         return EditedLines([](int n, const std::string& l) {
             return n == 1 ? std::string("\xef\xbb\xbf") + "32.5" : l;
         });
     }),
     Load::NotADataFile},
    {"unit_line_gives_2", FileOf([] {
         return EditedLines(
             [](int n, const std::string& l) { return n == 17 ? std::string("Unit = 2") : l; });
     }),
     Load::BadUnit},
    {"folder_chosen_as_the_file",
     [](const path& folder) {
         test::fs::create_directory(folder / "data.txt");
         return folder / "data.txt";
     },
     Load::CannotOpen},
    {"no_read_permission",
     [](const path& folder) {
         const path p = FileOf(DefaultFile)(folder);
         test::fs::permissions(p, test::fs::perms::none);
         return p;
     },
     Load::CannotOpen, "", true},
    {"vanished_between_choosing_and_reading",
     [](const path& folder) {
         const path p = FileOf(DefaultFile)(folder);
         test::fs::remove(p);
         return p;
     },
     Load::CannotOpen},
};

void PrintTo(const DataFileCase& c, std::ostream* os) { *os << c.name; }

class DataFileTable : public ::testing::TestWithParam<DataFileCase> {};

// Whether another user can open and read the file; nothing when this process
// cannot act as another user.
std::optional<bool> ReadableByOtherUser(const path& p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(test::OtherUser) != 0 ||
            ::setuid(test::OtherUser) != 0) {
            ::_exit(2);
        }
        ::_exit(ReadDataLines(p.string()) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

TEST_P(DataFileTable, LoadsOrIsRefusedWithItsMessage) {
    const DataFileCase& c = GetParam();
    test::TempFolder folder;
    const path chosen = c.make(folder.Path());

    // The window before the load: none of its fields hold what a file gives.
    InputFields window = DefaultInputFields('.');
    window.Texts.fill("7");
    window.UnitIndex = 0;
    InputFields fields = window;

    if (c.expected == Load::CannotOpen) {
        const bool otherUser = c.asOtherUser && test::RunningAsRoot();
        if (otherUser) {
            const auto readable = ReadableByOtherUser(chosen);
            if (!readable) GTEST_SKIP() << "running as root and cannot act as another user";
            EXPECT_FALSE(*readable);
        } else {
            EXPECT_FALSE(ReadDataLines(chosen.string()).has_value());
        }
        // The command line shows the loader's message and writes no report.
        test::fs::create_directory(folder.Path() / "work");
        test::CliOptions options;
        options.workDir = folder.Path() / "work";
        options.asOtherUser = otherUser;
        const test::CliRun run = test::RunCli({chosen.string(), "-o", "report.txt"}, options);
        if (run.notStarted && otherUser) GTEST_SKIP() << "the other user cannot run the binary";
        ASSERT_FALSE(run.notStarted) << run.err;
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::string(DataFileCanNotOpenMessage) + "\n");
        EXPECT_TRUE(test::fs::is_empty(folder.Path() / "work"));
        return;
    }

    const auto lines = ReadDataLines(chosen.string());
    ASSERT_TRUE(lines.has_value());
    const std::string edit1 = c.edit1 + std::string(c.edit1Zeros, '0');
    test::RecordingMessages messages;
    const bool applied = ApplyDataLines(*lines, chosen.string(), fields, messages);
    switch (c.expected) {
        case Load::NotADataFile:
            EXPECT_FALSE(applied);
            EXPECT_EQ(messages.shown, std::vector<std::string>{"\"" + chosen.string() +
                                                               "\" is not a correct data file!"});
            EXPECT_EQ(fields.Texts, window.Texts);
            EXPECT_EQ(fields.UnitIndex, window.UnitIndex);
            break;
        case Load::BadUnit:
            EXPECT_FALSE(applied);
            EXPECT_EQ(messages.shown, std::vector<std::string>{BadUnitLineMessage});
            EXPECT_EQ(fields.Texts[0], edit1);
            EXPECT_EQ(fields.Texts[12], "9.26");
            EXPECT_EQ(fields.UnitIndex, window.UnitIndex);
            break;
        case Load::Loaded:
            EXPECT_TRUE(applied);
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(fields.Texts[0].size(), edit1.size());
            EXPECT_TRUE(fields.Texts[0] == edit1) << "Edit1 differs";
            EXPECT_EQ(fields.Texts[12], "9.26");
            // The fluid fields cannot be edited and keep their texts.
            EXPECT_EQ(fields.Texts[13], "7");
            EXPECT_EQ(fields.UnitIndex, 1);
            break;
        case Load::CannotOpen: break;
    }
}

INSTANTIATE_TEST_SUITE_P(DataFiles, DataFileTable, ::testing::ValuesIn(DataFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvalith
