// fuzz_datafile: the input is the whole content of a data file. It is read
// from disk with ReadDataLines and applied to a window with ApplyDataLines;
// both are compared with a plain model of the file format, and a file that
// loads is written again with DataFileText and must load to the same fields.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "datafile/DataFile.h"
#include "fuzz/FuzzSupport.h"

namespace corvalith::fuzz {

namespace {

// Lines by the rules of the format: Ctrl-Z ends the file, every CR is
// dropped (a CR LF ends a line as an LF does), missing lines are empty.
DataLines ModelLines(std::string_view bytes) {
    // What the reader takes: up to the 17th line end or a Ctrl-Z; past the
    // byte bound that is no data file, 17 empty lines.
    std::size_t taken = bytes.size();
    for (std::size_t at = 0, ends = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\x1a' || (bytes[at] == '\n' && ++ends == DataLineCount)) {
            taken = at + 1;
            break;
        }
    }
    if (taken > DataFileByteLimit) return DataLines{};
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::string text;
    for (char c : bytes) {
        if (c != '\r') text += c;
    }
    DataLines lines;
    std::size_t start = 0;
    for (auto& line : lines) {
        if (start > text.size()) break;
        const auto end = std::min(text.find('\n', start), text.size());
        line = text.substr(start, end - start);
        start = end + 1;
    }
    return lines;
}

// The 17 values, or nothing when a line has no "=".
std::optional<std::array<std::string, DataLineCount>> ModelValues(const DataLines& lines) {
    std::array<std::string, DataLineCount> values;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto equals = lines[k].find('=');
        if (equals == std::string::npos) return std::nullopt;
        std::string_view value = lines[k];
        value.remove_prefix(equals + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        values[k] = std::string(value.substr(0, value.find(' ')));
    }
    return values;
}

bool SameFields(const InputFields& a, const InputFields& b) {
    return a.Texts == b.Texts && a.Enabled == b.Enabled && a.UnitIndex == b.UnitIndex;
}

}  // namespace

}  // namespace corvalith::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    using namespace corvalith::fuzz;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = (WorkFolder() / "data.txt").string();
    WriteWholeFile(path, bytes);

    const auto lines = ReadDataLines(path);
    FUZZ_CHECK(lines.has_value());
    FUZZ_CHECK(*lines == ModelLines(bytes));

    // The window as it may stand before a load: either unit chosen.
    InputFields fields = DefaultInputFields(size % 3 == 0 ? ',' : '.');
    fields.UnitIndex = static_cast<int>(size % 2);
    const InputFields before = fields;
    RecordingMessages messages;
    const bool applied = ApplyDataLines(*lines, path, fields, messages);

    const auto values = ModelValues(*lines);
    if (!values) {
        FUZZ_CHECK(!applied);
        FUZZ_CHECK(messages.shown.size() == 1);
        FUZZ_CHECK(messages.shown[0] == "\"" + path + "\" is not a correct data file!");
        FUZZ_CHECK(SameFields(fields, before));
        return 0;
    }
    // Lines 1 to 13 fill their fields whatever line 17 says; the three fluid
    // fields cannot be edited and keep their texts.
    for (std::size_t k = 0; k < 13; ++k) FUZZ_CHECK(fields.Texts[k] == (*values)[k]);
    for (std::size_t k = 13; k < 16; ++k) FUZZ_CHECK(fields.Texts[k] == before.Texts[k]);
    FUZZ_CHECK(fields.Enabled == before.Enabled);
    const std::string& unit = (*values)[16];
    if (unit != "0" && unit != "1") {
        FUZZ_CHECK(!applied);
        FUZZ_CHECK(messages.shown.size() == 1);
        FUZZ_CHECK(messages.shown[0] == "Input Data No.17 is not correct!");
        FUZZ_CHECK(fields.UnitIndex == before.UnitIndex);
        return 0;
    }
    FUZZ_CHECK(applied);
    FUZZ_CHECK(messages.shown.empty());
    FUZZ_CHECK(fields.UnitIndex == (unit == "1" ? 1 : 0));

    // What loaded is written out again and loads to the same window.
    const std::string again = (WorkFolder() / "again.txt").string();
    WriteWholeFile(again, DataFileText(fields));
    const auto lines2 = ReadDataLines(again);
    FUZZ_CHECK(lines2.has_value());
    InputFields fields2 = before;
    fields2.UnitIndex = 1 - fields.UnitIndex;
    FUZZ_CHECK(ApplyDataLines(*lines2, again, fields2, messages));
    FUZZ_CHECK(messages.shown.empty());
    FUZZ_CHECK(SameFields(fields2, fields));
    return 0;
}
