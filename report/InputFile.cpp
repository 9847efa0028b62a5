/*
 * Reads an input up to a byte limit and within a waiting time, and turns a failure into words for
 * the user. ReadInputFile opens the path, lets ReadInputFrom collect the bytes, closes the
 * descriptor and then judges the length. Between the two, errno carries the reason of a failure,
 * so it has to be saved before any other system call.
 */
#include "report/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace corvalith {

// The descriptor stays open and belongs to the caller. An input that ends at once gives an empty
// text, not nothing.
std::optional<std::string> ReadInputFrom(int fd, std::size_t byteLimit,
                                         const InputCompleteAt& completeAt) {
    using Clock = std::chrono::steady_clock;
    // The deadline is set once, so the waits of all passes draw on the same time.
    const auto deadline = Clock::now() + std::chrono::milliseconds(InputWaitMilliseconds);
    std::string text;
    char chunk[4096];
    for (;;) {
        if (completeAt) {
            // Asked before the first read too, with an empty text, and then with all the text so
            // far. Bytes read past the returned length are dropped.
            if (const auto length = completeAt(text)) {
                text.resize(*length);
                break;
            }
        }
        if (text.size() > byteLimit) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A FIFO whose writer has not come yet polls as not ready, so it is
        // waited for; one whose writer left reads as its end.
        pollfd ready{fd, POLLIN, 0};
        // A negative timeout would make poll wait without end. With 0, data that is already there
        // is still read.
        const int polled =
            ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (polled < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (polled == 0) {
            // poll does not set errno when its time runs out.
            errno = ETIMEDOUT;
            return std::nullopt;
        }
        // At least 1 here because of the limit check above, so a read of 0 bytes means the end.
        // With a limit of 10 and 10 bytes held, one more byte is asked for to tell a full text
        // from a longer one.
        const std::size_t wanted = std::min(sizeof chunk, byteLimit + 1 - text.size());
        const ssize_t n = ::read(fd, chunk, wanted);
        if (n < 0) {
            // A descriptor reported ready can still have nothing to give; the next pass waits
            // again with the time that is left.
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

InputText ReadInputFile(const std::string& path, std::size_t byteLimit, OverLimit overLimit) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {std::nullopt, std::string("can not be opened: ") + std::strerror(errno)};
    InputText result;
    result.Text = ReadInputFrom(fd, byteLimit);
    // close may overwrite errno.
    const int readError = errno;
    ::close(fd);
    if (!result.Text) {
        result.Problem =
            readError == ETIMEDOUT
                ? "did not arrive within " + std::to_string(InputWaitMilliseconds / 1000) + " s"
                : std::string("can not be read: ") + std::strerror(readError);
    } else if (result.Text->size() > byteLimit && overLimit == OverLimit::Cut) {
        result.Text->resize(byteLimit);
        result.WasCut = true;
    } else if (result.Text->size() > byteLimit) {
        // Text and Problem exclude each other: a refused file hands out no partial text.
        result.Text.reset();
        result.Problem = "is larger than " + std::to_string(byteLimit) + " bytes";
    }
    return result;
}

}  // namespace corvalith
