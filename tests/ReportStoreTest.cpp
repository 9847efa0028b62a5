/*
 * Writes real files through DiskReportStore and checks how the two open modes treat what is
 * already on disk. It also separates two kinds of failure: a file that can not be opened makes
 * WriteSection return false, while a write that fails after opening throws ReportWriteError.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ResultsTestSupport.h"
#include "report/ReportStore.h"
#include "solver/Errors.h"

namespace corvalith {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;

// A report is written over the one before it rather than into an emptied
// file: what is left must be the new report alone, whatever the old length.
TEST(DiskReportStore, NewReportLeavesNothingOfALongerOne) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path path =
        fs::temp_directory_path() / ("corvalith-store-" + std::to_string(::getpid()) + ".txt");
    DiskReportStore store;
    ASSERT_TRUE(store.WriteSection(path.string(), std::string(5000, 'o'), OpenMode::Create));
    ASSERT_TRUE(store.WriteSection(path.string(), "more\r\n", OpenMode::Append));
    ASSERT_TRUE(store.WriteSection(path.string(), "new\r\n", OpenMode::Create));
    // Must land directly after the five bytes of the new report, not at the old end at 5006 bytes.
    ASSERT_TRUE(store.WriteSection(path.string(), "tail\r\n", OpenMode::Append));
    EXPECT_EQ(ReadFile(path.string()), "new\r\ntail\r\n");
    ASSERT_TRUE(store.WriteSection(path.string(), "", OpenMode::Create));
    EXPECT_EQ(fs::file_size(path), 0u);
    fs::remove(path);
}

TEST(DiskReportStore, DeviceThatIsFullFailsTheWrite) {
    DiskReportStore store;
    EXPECT_THROW(store.WriteSection("/dev/full", "text", OpenMode::Create), ReportWriteError);
}

TEST(DiskReportStore, AppendNeedsAnExistingFile) {
    DiskReportStore store;
    EXPECT_FALSE(store.WriteSection("/nonexistent/folder/r.txt", "x", OpenMode::Create));
    const fs::path path =
        fs::temp_directory_path() / ("corvalith-none-" + std::to_string(::getpid()) + ".txt");
    EXPECT_FALSE(store.WriteSection(path.string(), "x", OpenMode::Append));
    // A refused append must not leave an empty file behind either.
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace corvalith
