#pragma once

#include <string>
#include <string_view>

namespace corvalith {

enum class OpenMode {
    Create,  // create the file, or empty it when it exists
    Append,  // append to the existing file; fails when there is none
};

// Where the report's sections go. Each section is written by one
// open-write-close; the file is never held open between sections.
class ReportStore {
public:
    virtual ~ReportStore() = default;
    // False when the file cannot be opened (nothing written). Throws
    // ReportWriteError when a write or the close fails.
    virtual bool WriteSection(const std::string& fileName, std::string_view text,
                              OpenMode mode) = 0;
};

// Files on disk; a name without a folder is relative to the current directory.
class DiskReportStore final : public ReportStore {
public:
    bool WriteSection(const std::string& fileName, std::string_view text, OpenMode mode) override;
    // The full path of the last file that could not be opened and the
    // system's reason; empty while every open succeeded.
    const std::string& FailedPath() const { return failedPath_; }
    const std::string& FailureReason() const { return failureReason_; }

private:
    std::string failedPath_;
    std::string failureReason_;
};

// A report written into a descriptor that stays open (standard output): every
// section follows the one before.
class DescriptorReportStore final : public ReportStore {
public:
    explicit DescriptorReportStore(int fd) : fd_(fd) {}
    bool WriteSection(const std::string& fileName, std::string_view text, OpenMode mode) override;

private:
    int fd_;
};

// open(2) with `flags` (O_WRONLY, O_CREAT...) that never waits: a FIFO without
// a reader cannot be opened (-1, errno ENXIO). The descriptor returned blocks
// as usual.
int OpenWithoutWaiting(const std::string& fileName, int flags);

// One report held in memory, whatever its name.
class MemoryReportStore final : public ReportStore {
public:
    bool WriteSection(const std::string& fileName, std::string_view text, OpenMode mode) override;
    bool Exists() const { return exists_; }
    const std::string& Text() const { return text_; }

private:
    bool exists_ = false;
    std::string text_;
};

}  // namespace corvalith
