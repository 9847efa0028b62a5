/*
 * Converts a fluid to and from the three text fields. The struct holds Pa.s while the text is in
 * the unit of the index, so both directions need the same index and separator.
 */
#include "fluid/FluidFields.h"

#include <algorithm>
#include <charconv>

#include "solver/TextConversion.h"

namespace corvalith {

std::string FieldText(double value, char decimalSeparator) {
    char text[64];
    // The result has a point whatever the locale, which is why the separator is replaced
    // afterwards.
    const auto result = std::to_chars(std::begin(text), std::end(text), value);
    std::string field(text, result.ptr);
    std::replace(field.begin(), field.end(), '.', decimalSeparator);
    return field;
}

void SetFluidFields(FieldTexts& fields, const PowerLawFluid& fluid, int unitIndex,
                    char decimalSeparator) {
    // The default 1372.9 Pa.s is shown as about 14.0 gf.s/cm2, and FluidOfFields multiplies it
    // back.
    const double viscosity =
        unitIndex == 0 ? fluid.StandardViscosity / PaSecPerGfSecCm2 : fluid.StandardViscosity;
    fields[ViscosityField] = FieldText(viscosity, decimalSeparator);
    fields[ShearRateField] = FieldText(fluid.StandardShearRate, decimalSeparator);
    fields[FlowIndexField] = FieldText(fluid.FlowIndex, decimalSeparator);
}

PowerLawFluid FluidOfFields(const FieldTexts& fields, int unitIndex, char decimalSeparator) {
    PowerLawFluid fluid;
    fluid.StandardViscosity = TextToReal(fields[ViscosityField], decimalSeparator);
    if (unitIndex == 0) fluid.StandardViscosity *= PaSecPerGfSecCm2;
    fluid.StandardShearRate = TextToReal(fields[ShearRateField], decimalSeparator);
    fluid.FlowIndex = TextToReal(fields[FlowIndexField], decimalSeparator);
    return fluid;
}

}  // namespace corvalith
