/*
 * Carries the chosen fluid into the text fields of a calculation's input. PrepareFluidFields
 * enables the fields before the data file is applied, and ApplyFluidSelection runs afterwards to
 * overwrite and check them.
 */
#include "fluid/FluidSelection.h"

#include "fluid/FluidFields.h"
#include "solver/Errors.h"
#include "solver/TextConversion.h"

namespace corvalith {

void PrepareFluidFields(const FluidSelection& selection, InputFields& fields) {
    if (!selection.FromFile) return;
    fields.Enabled[ViscosityField] = fields.Enabled[ShearRateField] =
        fields.Enabled[FlowIndexField] = true;
}

void ApplyFluidSelection(const FluidSelection& selection, InputFields& fields, char separator) {
    // The material goes first so that a single option below can replace one of its values.
    if (selection.Base) SetFluidFields(fields.Texts, *selection.Base, fields.UnitIndex, separator);
    // This value is already in the data file's unit, so it is written without the conversion that
    // Base gets.
    if (selection.Viscosity)
        fields.Texts[ViscosityField] = FieldText(*selection.Viscosity, separator);
    if (selection.ShearRate)
        fields.Texts[ShearRateField] = FieldText(*selection.ShearRate, separator);
    if (selection.FlowIndex)
        fields.Texts[FlowIndexField] = FieldText(*selection.FlowIndex, separator);
    if (!selection.FromFile) return;
    // What the data file gave, unless an option replaced it.
    const struct {
        std::size_t Field;
        bool Replaced;
        std::string (*Problem)(double);
    } fromFile[] = {
        {ViscosityField, selection.Viscosity.has_value(), ViscosityProblem},
        {ShearRateField, selection.ShearRate.has_value(), ShearRateProblem},
        {FlowIndexField, selection.FlowIndex.has_value(), FlowIndexProblem},
    };
    for (const auto& f : fromFile) {
        if (f.Replaced) continue;
        const std::string& text = fields.Texts[f.Field];
        const std::string where =
            "--fluid-from-file: line " + std::to_string(f.Field + 1) + " (" +
            (f.Field == ViscosityField ? ViscosityLabel(fields.UnitIndex) : FieldLabels[f.Field]) +
            ")";
        double value = 0.0;
        try {
            value = TextToReal(text, separator);
        } catch (const ArithmeticFault&) {
            throw FluidError(where + ": " + BeyondDoubleRange + " (" + text + " given)");
        } catch (const CalculationError&) {
            throw FluidError(where + ": \"" + text + "\" is not a number");
        }
        // Reached when the text was read as a number; the check then decides whether a fluid may
        // have that value.
        const std::string wrong = f.Problem(value);
        if (!wrong.empty()) throw FluidError(where + ": " + wrong + " (" + text + " given)");
    }
}

}  // namespace corvalith
