/*
 * Turns the sixteen field texts into the numbers the stages work with. A text that cannot be
 * converted to a real leaves as an exception carrying its field number and label, while an
 * unusable division count comes back as an InputCheck for InputCheckMessage to put into words.
 * Indices count from 0 here, the reported field numbers from 1.
 */
#include <string>

#include "solver/Calculation.h"
#include "solver/Stages.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

// The field's label as the window shows it.
std::string LabelOf(int index, int unitIndex) {
    // The viscosity label alone depends on the unit; FieldLabels holds its Pa.s form.
    if (index == 13 && unitIndex == 0) return "Standard Viscosity of Fluid (gf.s/cm2)";
    return FieldLabels[static_cast<std::size_t>(index)];
}

double ReadReal(const FieldTexts& fields, int index, int unitIndex, char separator) {
    try {
        return TextToReal(fields[static_cast<std::size_t>(index)], separator);
    } catch (ConversionError& error) {
        error.Locate(index + 1, LabelOf(index, unitIndex), separator);
        // Caught by reference and rethrown as the same object, so the details just added travel
        // with it.
        throw;
    } catch (ArithmeticFault& fault) {
        fault.SetField(index + 1);
        fault.Locate("reading the field \"" + LabelOf(index, unitIndex) + "\"",
                     std::string(BeyondDoubleRange) + ".");
        throw;
    }
}

}  // namespace

const char* InputCheckMessage(InputCheck check) {
    switch (check) {
        case InputCheck::Accepted: return "";
        case InputCheck::DivisionNotProper: return "Number ot Division is not proper !";
        case InputCheck::DivisionNotEnough: return "Number ot Division is not enough ( <10 ) !";
        case InputCheck::DivisionTooMuch: return "Number ot Division is too much !";
    }
    return "";
}

InputCheck ReadInputFields(const FieldTexts& fields, int unitIndex, char separator,
                           ProblemData& pd) {
    double* const first11[] = {
        &pd.DieLength,        &pd.Slit1Height,         &pd.Slit2Height,       &pd.InitialLipHeight,
        &pd.Slit1LengthInlet, &pd.Slit1LengthEnd,      &pd.Slit2LengthInlet,  &pd.Slit2LengthEnd,
        &pd.LipLength,        &pd.ManifoldRadiusInlet, &pd.ManifoldRadiusEnd,
    };
    // The pointers stand in field order, so field i is stored through entry i; moving an entry
    // would put a value into the wrong input.
    for (int i = 0; i < 11; ++i) *first11[i] = ReadReal(fields, i, unitIndex, separator);

    const auto divisions = TextToInteger(fields[11]);
    // A text that is no integer is refused before the later fields are read, but the range is
    // checked after them. So 5 divisions together with an unreadable viscosity ends in the
    // conversion error, not in the message about too few divisions.
    if (!divisions) return InputCheck::DivisionNotProper;

    pd.TotalFlowRate = ReadReal(fields, 12, unitIndex, separator);
    pd.Viscosity = ReadReal(fields, 13, unitIndex, separator);
    // Kept before the conversion below replaces the value.
    pd.ViscosityAsEntered = pd.Viscosity;
    // The stages work in gf.s/cm2, and 1 gf/cm2 is 98.0665 Pa: 1372.9 Pa.s becomes about 14.0.
    if (unitIndex == 1) pd.Viscosity = (Real(pd.Viscosity) / 98.0665).v();
    pd.ShearRate = ReadReal(fields, 14, unitIndex, separator);
    pd.FlowIndex = ReadReal(fields, 15, unitIndex, separator);

    if (*divisions < MinDivisionCount) return InputCheck::DivisionNotEnough;
    if (*divisions > MaxDivisionCount) return InputCheck::DivisionTooMuch;
    // Narrowed to 8 bits only after both limits are checked; a refused count leaves DivisionCount
    // as it was, although the other inputs are already stored.
    pd.DivisionCount = static_cast<std::uint8_t>(*divisions);
    return InputCheck::Accepted;
}

}  // namespace corvalith
