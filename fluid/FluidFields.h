#pragma once

#include "fluid/Fluid.h"
#include "solver/Stages.h"

namespace corvalith {

// The three fluid fields (Edit14 to Edit16) of a calculation's input.
inline constexpr std::size_t ViscosityField = 13;
inline constexpr std::size_t ShearRateField = 14;
inline constexpr std::size_t FlowIndexField = 15;

// The shortest text that reads back to the same double, with the separator.
std::string FieldText(double value, char decimalSeparator);

// Writes the fluid into Edit14 to Edit16; the viscosity in the unit of
// `unitIndex` (0 gf.s/cm2, 1 Pa.s).
void SetFluidFields(FieldTexts& fields, const PowerLawFluid& fluid, int unitIndex,
                    char decimalSeparator);

// The fluid that Edit14 to Edit16 hold, viscosity in Pa.s. Throws
// ConversionError for a text that is not a number.
PowerLawFluid FluidOfFields(const FieldTexts& fields, int unitIndex, char decimalSeparator);

}  // namespace corvalith
