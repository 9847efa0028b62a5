#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvalith {

// How long a file that is not a regular file (a FIFO, a pipe, a device) may
// take to arrive, counted from the open, so that a FIFO without a writer
// cannot hang the program.
inline constexpr int InputWaitMilliseconds = 5000;

// Where a text is complete before its end (the 17th line of a data file):
// the length to keep, or nothing while more is needed.
using InputCompleteAt = std::function<std::optional<std::size_t>(std::string_view)>;

// The text of an open descriptor, read without blocking: poll waits for
// data, never longer than InputWaitMilliseconds in all. At most one byte past
// `byteLimit` is read, so a text longer than the limit shows as longer.
// Nothing when reading fails (errno tells why; ETIMEDOUT: nothing came in
// time).
std::optional<std::string> ReadInputFrom(int fd, std::size_t byteLimit,
                                         const InputCompleteAt& completeAt = {});

// A file a user names (materials, a viscosity curve, bolt readings, a
// report): its whole text, or why it cannot be had, in words that follow the
// file's path ("can not be opened: No such file or directory"). A file
// longer than `byteLimit` is refused, or with OverLimit::Cut cut there (for
// showing the head of a file).
enum class OverLimit { Refuse, Cut };
struct InputText {
    std::optional<std::string> Text;
    std::string Problem;
    bool WasCut = false;
};
InputText ReadInputFile(const std::string& path, std::size_t byteLimit,
                        OverLimit overLimit = OverLimit::Refuse);

}  // namespace corvalith
