#include "datafile/DataFile.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace corvalith {

namespace {

constexpr int CtrlZ = 0x1A;

// The value of one line: after the first "=", leading blanks removed, cut at
// the first blank left. Nothing when the line has no "=".
std::optional<std::string> LineValue(const std::string& line) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::string value = line.substr(equals + 1);
    const auto first = value.find_first_not_of(' ');
    value.erase(0, first == std::string::npos ? value.size() : first);
    const auto blank = value.find(' ');
    if (blank != std::string::npos) value.erase(blank);
    return value;
}

}  // namespace

DataLines DataLinesFromText(std::string_view text) {
    DataLines lines;
    std::size_t at = 0;
    for (auto& line : lines) {
        while (at < text.size()) {
            const char c = text[at++];
            if (c == static_cast<char>(CtrlZ)) {
                at = text.size();
            } else if (c == '\n') {
                break;
            } else if (c != '\r') {
                line += c;
            }
        }
    }
    return lines;
}

namespace {

// The text of the first 17 lines from `fd`, which was opened without
// blocking: poll waits for data, never longer than the wait limit in all.
// A FIFO whose writer has not come yet polls as not ready, so it is waited
// for; one whose writer left reads as its end.
std::optional<DataLines> ReadLinesFrom(int fd) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(DataFileWaitMilliseconds);
    std::string text;
    std::size_t scanned = 0;
    int newlines = 0;
    char chunk[4096];
    for (;;) {
        // Only the first 17 lines are looked at; the text is cut there.
        bool complete = false;
        for (; !complete && scanned < text.size(); ++scanned) {
            const char c = text[scanned];
            complete = c == static_cast<char>(CtrlZ) || (c == '\n' && ++newlines == DataLineCount);
        }
        if (complete) {
            text.resize(scanned);
            break;
        }
        if (text.size() > DataFileByteLimit) return DataLines{};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int polled =
            ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (polled < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (polled == 0) return std::nullopt;  // nothing came in time
        // One byte past the limit tells a text that is too long.
        const std::size_t wanted = std::min(sizeof chunk, DataFileByteLimit + 1 - text.size());
        const ssize_t n = ::read(fd, chunk, wanted);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    if (text.size() > DataFileByteLimit) return DataLines{};
    return DataLinesFromText(text);
}

}  // namespace

std::optional<DataLines> ReadDataLines(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto lines = ReadLinesFrom(fd);
    ::close(fd);
    return lines;
}

std::optional<DataLines> ReadDataLinesFromStandardInput() { return ReadLinesFrom(STDIN_FILENO); }

InputFields DefaultInputFields(char decimalSeparator) {
    InputFields fields;
    fields.Texts = DefaultFieldTexts(decimalSeparator);
    fields.Enabled.fill(true);
    fields.Enabled[13] = fields.Enabled[14] = fields.Enabled[15] = false;
    fields.UnitIndex = 1;
    return fields;
}

const char* ViscosityLabel(int unitIndex) {
    return unitIndex == 0 ? "Standard Viscosity of Fluid (gf.s/cm2)"
                          : "Standard Viscosity of Fluid (Pa.s)";
}

std::string NotADataFileMessage(const std::string& dataFileName) {
    return "\"" + dataFileName + "\" is not a correct data file!";
}

bool ApplyDataLines(const DataLines& lines, const std::string& dataFileName, InputFields& fields,
                    MessageSink& messages) {
    std::array<std::string, DataLineCount> values;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        auto value = LineValue(lines[k]);
        if (!value) {
            messages.ShowMessage(NotADataFileMessage(dataFileName));
            return false;
        }
        values[k] = std::move(*value);
    }
    for (std::size_t k = 0; k < FieldCount; ++k) {
        if (fields.Enabled[k]) fields.Texts[k] = values[k];
    }
    if (values[16] == "0" || values[16] == "1") {
        fields.UnitIndex = values[16] == "0" ? 0 : 1;
        return true;
    }
    messages.ShowMessage(BadUnitLineMessage);
    return false;
}

std::string DataFileText(const InputFields& fields) {
    std::string text;
    for (std::size_t k = 0; k < FieldCount; ++k) {
        text += k == 13 ? std::string(ViscosityLabel(fields.UnitIndex)) : FieldLabels[k];
        text += " = " + fields.Texts[k] + "\r\n";
    }
    text += "Viscosity Unit = " + std::to_string(fields.UnitIndex) + "\r\n";
    return text;
}

}  // namespace corvalith
