#include "report/ReportStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "solver/Errors.h"

namespace corvalith {

namespace {

// Cuts a regular file to `length`; other files (a device, a pipe) have no
// length to cut.
bool CutTo(int fd, off_t length) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return true;
    return ::ftruncate(fd, length) == 0;
}

// `name` as a full path, from the current directory when it is relative.
std::string FullPath(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr) return name;
    folder.resize(std::strlen(folder.c_str()));
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + name;
}

}  // namespace

int OpenWithoutWaiting(const std::string& fileName, int flags) {
    // A FIFO opened for writing without a reader waits for one; with
    // O_NONBLOCK it fails at once (ENXIO) instead. The writes then block as
    // usual, so a slow reader gets everything.
    const int fd = ::open(fileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool DiskReportStore::WriteSection(const std::string& fileName, std::string_view text,
                                   OpenMode mode) {
    // The new report is written over the old one and the file then cut to its
    // length, rather than opened with O_TRUNC: ext4 flushes a file emptied by
    // truncation when it is closed, some 3 ms a run, and the result is the same.
    const int flags = mode == OpenMode::Create ? O_WRONLY | O_CREAT : O_WRONLY | O_APPEND;
    const int fd = OpenWithoutWaiting(fileName, flags);
    if (fd < 0) {
        failureReason_ = std::strerror(errno);
        failedPath_ = FullPath(fileName);
        return false;
    }
    off_t written = 0;
    const auto fail = [&](int error) {
        // What was written stays, and nothing of an older report after it.
        if (mode == OpenMode::Create) CutTo(fd, written);
        ::close(fd);
        throw ReportWriteError(fileName, std::strerror(error));
    };
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        written += n;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (mode == OpenMode::Create && !CutTo(fd, written)) fail(errno);
    if (::close(fd) != 0) throw ReportWriteError(fileName, std::strerror(errno));
    return true;
}

bool DescriptorReportStore::WriteSection(const std::string& fileName, std::string_view text,
                                         OpenMode /*mode*/) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ReportWriteError(fileName, std::strerror(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool MemoryReportStore::WriteSection(const std::string& /*fileName*/, std::string_view text,
                                     OpenMode mode) {
    if (mode == OpenMode::Create) {
        text_.clear();
        exists_ = true;
    } else if (!exists_) {
        return false;
    }
    text_.append(text);
    return true;
}

}  // namespace corvalith
