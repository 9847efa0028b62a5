#include <string>

#include "solver/Calculation.h"
#include "solver/Stages.h"
#include "solver/TextConversion.h"

namespace corvalith {

namespace {

double ReadReal(const FieldTexts& fields, int index, char separator) {
    try {
        return TextToReal(fields[static_cast<std::size_t>(index)], separator);
    } catch (ArithmeticFault& fault) {
        fault.Locate("reading Edit" + std::to_string(index + 1) + " (" +
                         FieldLabels[static_cast<std::size_t>(index)] + ")",
                     "the value lies beyond the range of a double.");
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
    for (int i = 0; i < 11; ++i) *first11[i] = ReadReal(fields, i, separator);

    const auto divisions = TextToInteger(fields[11]);
    if (!divisions) return InputCheck::DivisionNotProper;

    pd.TotalFlowRate = ReadReal(fields, 12, separator);
    pd.Viscosity = ReadReal(fields, 13, separator);
    pd.ViscosityAsEntered = pd.Viscosity;
    if (unitIndex == 1) pd.Viscosity = (Real(pd.Viscosity) / 98.0665).v();
    pd.ShearRate = ReadReal(fields, 14, separator);
    pd.FlowIndex = ReadReal(fields, 15, separator);

    if (*divisions < MinDivisionCount) return InputCheck::DivisionNotEnough;
    if (*divisions > MaxDivisionCount) return InputCheck::DivisionTooMuch;
    pd.DivisionCount = static_cast<std::uint8_t>(*divisions);
    return InputCheck::Accepted;
}

}  // namespace corvalith
