#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "solver/Calculation.h"

namespace corvalith {

inline constexpr int DataLineCount = 17;
using DataLines = std::array<std::string, DataLineCount>;

inline constexpr const char* DataFileCanNotOpenMessage = "Data file can not open!";
inline constexpr const char* SelectOneDataFileMessage = "Select one data file! Please try again.";
inline constexpr const char* BadUnitLineMessage = "Input Data No.17 is not correct!";

// A data file is well under a kilobyte: its first 17 lines (or what comes
// before a Ctrl-Z or the end) may take this many bytes.
inline constexpr std::size_t DataFileByteLimit = 65536;

// The first 17 lines of a data file's text, each without its line end: CR LF
// or LF end a line, a CR alone is dropped, Ctrl-Z ends the file, missing lines
// are empty. When those lines (with their line ends, or up to the Ctrl-Z or
// the end) take more than DataFileByteLimit bytes, 17 empty lines: not a data
// file, which ApplyDataLines says.
DataLines DataLinesFromText(std::string_view text);

// The bytes of a data file that DataLinesFromText looks at: up to the end of
// the 17th line or a Ctrl-Z, at most one byte past DataFileByteLimit. Nothing
// when the file cannot be opened or read, or did not arrive in time.
std::optional<std::string> ReadDataText(const std::string& path);

// The same from standard input.
std::optional<std::string> ReadDataTextFromStandardInput();

// DataLinesFromText of ReadDataText.
std::optional<DataLines> ReadDataLines(const std::string& path);

// DataLinesFromText of ReadDataTextFromStandardInput.
std::optional<DataLines> ReadDataLinesFromStandardInput();

// What ApplyDataLines works on: the sixteen input fields, whether each can be
// edited, and the viscosity-unit choice.
struct InputFields {
    FieldTexts Texts;
    std::array<bool, FieldCount> Enabled;
    int UnitIndex = 1;
};

// The window's fields at start: defaults with the separator, the three fluid
// fields disabled, Pa.s chosen.
InputFields DefaultInputFields(char decimalSeparator);

const char* ViscosityLabel(int unitIndex);

// The message for a file one of whose first 17 lines has no "=".
std::string NotADataFileMessage(const std::string& dataFileName);

// Checks the lines and fills the enabled fields and the unit. False when a
// message was shown; `fields` then holds what the rules leave in the window.
bool ApplyDataLines(const DataLines& lines, const std::string& dataFileName, InputFields& fields,
                    MessageSink& messages);

// A data file of the given fields with the window's labels as keys, CR LF.
std::string DataFileText(const InputFields& fields);

}  // namespace corvalith
