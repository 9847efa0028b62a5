/*
 * Builds the texts of the errors that end a calculation. The message is fixed when the error is
 * constructed; code that catches a conversion error or an arithmetic fault on its way up adds the
 * place through Locate and rethrows it. Explanation then makes sentences of those details and is
 * empty when nothing was added.
 */
#include "solver/Errors.h"

#include <utility>

namespace corvalith {

// The base class is built first and copies the text, so moving it into message_ afterwards loses
// nothing.
CalculationError::CalculationError(std::string message)
    : std::runtime_error(message), message_(std::move(message)) {}

ConversionError::ConversionError(const std::string& fieldText)
    : CalculationError("'" + fieldText + "' は浮動小数点数ではありません"), fieldText_(fieldText) {}

void ConversionError::Locate(int field, std::string label, char separator) {
    SetField(field);
    label_ = std::move(label);
    separator_ = separator;
}

std::string ConversionError::Explanation() const {
    if (label_.empty()) return {};
    std::string text = "The field \"" + label_ + "\" does not hold a number.";
    // The hint appears only when the text holds the other separator and lacks the expected one:
    // \"1,5\" with a point expected gets it, \"1,5.2\" does not.
    const char other = separator_ == ',' ? '.' : ',';
    if (fieldText_.find(other) != std::string::npos &&
        fieldText_.find(separator_) == std::string::npos) {
        text += std::string(" The regional settings expect \"") + separator_ +
                "\" as the decimal separator.";
    }
    return text;
}

const char* FaultText(FaultKind kind) {
    switch (kind) {
        case FaultKind::DivisionByZero: return "0 による浮動小数点数除算";
        case FaultKind::InvalidOperation: return "不正な浮動小数点数演算命令";
        case FaultKind::Overflow: return "浮動小数点数のオーバーフロー";
    }
    return "";
}

ArithmeticFault::ArithmeticFault(FaultKind kind) : CalculationError(FaultText(kind)), kind_(kind) {}

void ArithmeticFault::Locate(std::string where, std::string meaning) {
    // The first caller to give a place wins. An empty place does not count, so the fault could
    // still be located later.
    if (IsLocated()) return;
    where_ = std::move(where);
    meaning_ = std::move(meaning);
}

std::string ArithmeticFault::Explanation() const {
    if (where_.empty()) return {};
    if (meaning_.empty()) return "Arose " + where_ + ".";
    // The meaning brings its own full stop, so none is added.
    return "Arose " + where_ + ": " + meaning_;
}

ReportWriteError::ReportWriteError(const std::string& fileName, const std::string& reason)
    : CalculationError("The report file \"" + fileName + "\" could not be written: " + reason),
      fileName_(fileName) {}

}  // namespace corvalith
