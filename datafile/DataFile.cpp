#include "datafile/DataFile.h"

#include <cstdio>
#include <memory>

namespace corvalith {

namespace {

constexpr int CtrlZ = 0x1A;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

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

std::optional<std::string> ReadDataText(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    // Only the first 17 lines are read; what follows them is never looked at.
    std::string text;
    int newlines = 0;
    while (newlines < DataLineCount) {
        const int c = std::getc(file.get());
        if (c == EOF || c == CtrlZ) break;
        text += static_cast<char>(c);
        if (c == '\n') ++newlines;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}

std::optional<DataLines> ReadDataLines(const std::string& path) {
    const auto text = ReadDataText(path);
    if (!text) return std::nullopt;
    return DataLinesFromText(*text);
}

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
