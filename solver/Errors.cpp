#include "solver/Errors.h"

#include <utility>

namespace corvalith {

CalculationError::CalculationError(std::string message)
    : std::runtime_error(message), message_(std::move(message)) {}

ConversionError::ConversionError(const std::string& fieldText)
    : CalculationError("'" + fieldText + "' は浮動小数点数ではありません"), fieldText_(fieldText) {}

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
    if (IsLocated()) return;
    where_ = std::move(where);
    meaning_ = std::move(meaning);
}

std::string ArithmeticFault::Explanation() const {
    if (where_.empty()) return {};
    if (meaning_.empty()) return "Arose " + where_ + ".";
    return "Arose " + where_ + ": " + meaning_;
}

ReportWriteError::ReportWriteError(const std::string& fileName, const std::string& reason)
    : CalculationError("The report file \"" + fileName + "\" could not be written: " + reason),
      fileName_(fileName) {}

}  // namespace corvalith
