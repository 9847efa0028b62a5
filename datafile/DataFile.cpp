/*
 * Reads and writes the data file, a text of 17 "label = value" lines: 16 fields and the viscosity
 * unit. Reading goes from a path or standard input through ReadTextFrom to raw text, then through
 * DataLinesFromText to lines, and ApplyDataLines puts their values into the input fields. Lines
 * count by position alone; the labels are not compared. DataFileText is the way back.
 */
#include "datafile/DataFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "report/InputFile.h"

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
    // A value of blanks only becomes empty but still counts as a value. "Viscosity Unit = 1
    // (Pa.s)" gives "1".
    value.erase(0, first == std::string::npos ? value.size() : first);
    const auto blank = value.find(' ');
    if (blank != std::string::npos) value.erase(blank);
    return value;
}

}  // namespace

// Lines the text does not reach stay empty. They have no "=", so ApplyDataLines refuses a file
// that is too short, and one past the byte limit likewise. Carriage returns are dropped wherever
// they stand.
DataLines DataLinesFromText(std::string_view text) {
    DataLines lines;
    std::size_t at = 0;
    bool ended = false;
    for (auto& line : lines) {
        while (!ended && at < text.size()) {
            const char c = text[at++];
            if (c == static_cast<char>(CtrlZ)) {
                ended = true;
            } else if (c == '\n') {
                break;
            } else if (c != '\r') {
                line += c;
            }
        }
    }
    // `at` bytes were looked at; past the bound the text is no data file.
    if (at > DataFileByteLimit) return DataLines{};
    return lines;
}

namespace {

// The text of the first 17 lines from `fd`, which was opened without
// blocking; the text is cut at the end of the 17th line or at a Ctrl-Z.
std::optional<std::string> ReadTextFrom(int fd) {
    // Both counters live outside the lambda, so a further call with a longer text goes on where
    // the last one stopped and counts no line end twice. The length returned includes the closing
    // line end or Ctrl-Z.
    std::size_t scanned = 0;
    int newlines = 0;
    return ReadInputFrom(
        fd, DataFileByteLimit, [&](std::string_view text) -> std::optional<std::size_t> {
            for (; scanned < text.size();) {
                const char c = text[scanned++];
                if (c == static_cast<char>(CtrlZ) || (c == '\n' && ++newlines == DataLineCount))
                    return scanned;
            }
            return std::nullopt;
        });
}

std::optional<DataLines> LinesOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return DataLinesFromText(*text);
}

}  // namespace

std::optional<std::string> ReadDataText(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto text = ReadTextFrom(fd);
    ::close(fd);
    return text;
}

// Standard input was not opened here, so it is not closed either.
std::optional<std::string> ReadDataTextFromStandardInput() { return ReadTextFrom(STDIN_FILENO); }

std::optional<DataLines> ReadDataLines(const std::string& path) {
    return LinesOf(ReadDataText(path));
}

std::optional<DataLines> ReadDataLinesFromStandardInput() {
    return LinesOf(ReadDataTextFromStandardInput());
}

InputFields DefaultInputFields(char decimalSeparator) {
    InputFields fields;
    fields.Texts = DefaultFieldTexts(decimalSeparator);
    fields.Enabled.fill(true);
    // Fields 14 to 16, the fluid, are disabled, so ApplyDataLines leaves their default texts alone
    // unless they are enabled first.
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
    // All 17 values are collected before a field is touched, so a line without "=" leaves `fields`
    // unchanged.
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
    // Only exactly "0" or "1" is taken. The texts are already written at this point, so a refusal
    // here leaves them changed and only the unit as it was.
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
        // The viscosity's label names the chosen unit. LineValue splits at the first "=", so a
        // label must not contain one.
        text += k == 13 ? std::string(ViscosityLabel(fields.UnitIndex)) : FieldLabels[k];
        text += " = " + fields.Texts[k] + "\r\n";
    }
    text += "Viscosity Unit = " + std::to_string(fields.UnitIndex) + "\r\n";
    return text;
}

}  // namespace corvalith
