#pragma once

#include <stdexcept>
#include <string>

namespace corvalith {

// Every fault that ends a calculation. Message() is the program's own text
// exactly as the error box shows it before its closing full stop.
class CalculationError : public std::runtime_error {
public:
    explicit CalculationError(std::string message);
    const std::string& Message() const { return message_; }
    // The text of the error box: the message with the full stop it adds.
    std::string BoxText() const { return message_ + "."; }
    // Where the fault arose and what it means; may be empty.
    virtual std::string Explanation() const { return {}; }
    // The input field (1 to 16) whose text the fault arose from; 0 for none.
    int Field() const { return field_; }
    void SetField(int field) { field_ = field; }

private:
    std::string message_;
    int field_ = 0;
};

// A field text that is not a real number.
class ConversionError : public CalculationError {
public:
    explicit ConversionError(const std::string& fieldText);
    const std::string& FieldText() const { return fieldText_; }

    // Names the field by its label; `separator` is the decimal separator the
    // conversion expected, so that a text written with the other one is told.
    void Locate(int field, std::string label, char separator);
    std::string Explanation() const override;

private:
    std::string fieldText_;
    std::string label_;
    char separator_ = '.';
};

enum class FaultKind { DivisionByZero, InvalidOperation, Overflow };

const char* FaultText(FaultKind kind);

// A floating-point division by zero, invalid operation or overflow.
class ArithmeticFault : public CalculationError {
public:
    explicit ArithmeticFault(FaultKind kind);
    FaultKind Kind() const { return kind_; }

    // The innermost stage that catches the fault names the place; outer
    // stages leave it alone.
    bool IsLocated() const { return !where_.empty(); }
    void Locate(std::string where, std::string meaning);
    const std::string& Where() const { return where_; }
    const std::string& Meaning() const { return meaning_; }
    std::string Explanation() const override;

private:
    FaultKind kind_;
    std::string where_;
    std::string meaning_;
};

// An opened report file that could not be written to the end.
class ReportWriteError : public CalculationError {
public:
    ReportWriteError(const std::string& fileName, const std::string& reason);
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

}  // namespace corvalith
