#include "report/ReportStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "solver/Errors.h"

namespace corvalith {

bool DiskReportStore::WriteSection(const std::string& fileName, std::string_view text,
                                   OpenMode mode) {
    const int flags = mode == OpenMode::Create ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_APPEND;
    const int fd = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw ReportWriteError(fileName, std::strerror(error));
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) throw ReportWriteError(fileName, std::strerror(errno));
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
