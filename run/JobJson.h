#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/DataFile.h"
#include "design/DieDesign.h"
#include "fluid/FluidSelection.h"
#include "fluid/Materials.h"
#include "fluid/Melt.h"

namespace corvalith {

// The melt a front end chose, as a JSON object, resolved as the command
// line's fluid options resolve it:
//   "material": a name of `materials`, or "melt": an object of a materials
//   file entry's keys (read by the same reader, so it takes and refuses what
//   the file does); either with "temperature" (°C) shifting it;
//   "viscosity" (the fields' viscosity unit), "shear_rate", "flow_index":
//   single power-law values that replace the fields' or the material's.
// A number may come as a JSON number or as a text read with `separator`.
// An empty object keeps the fields' fluid. Throws FluidError naming the key.
FluidSelection MeltChoiceFromJson(std::string_view json, const std::vector<Material>& materials,
                                  char separator);

// The melt the calculation runs with: the chosen model, or the power law the
// fields hold once the choice is written into them (Pa.s). Throws FluidError
// when the fields' fluid is not a usable power law.
Melt ChosenMelt(const FluidSelection& choice, const InputFields& fields, char separator);

// A job's JSON that cannot be used; the text names the key.
class JobRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The design's options as JSON: "manifold" ("taper", "constant-shear"),
// "path" ("straight", "inclined"), and the numbers "slit1_end" (cm),
// "inlet_pressure" (MPa), "radius_min", "radius_inlet" (cm), as
// `corvalith-cli design` takes them. Throws JobRefused naming the key.
DesignOptions DesignOptionsFromJson(std::string_view json, char separator);

// The materials as JSON for a front end's list: name, model, parameters as
// one line, reference temperature and measured ranges, source, and the
// materials file entry.
std::string MaterialsJson(const std::vector<Material>& materials);

}  // namespace corvalith
