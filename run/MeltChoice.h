#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Hands on the melt's vocabulary: the fields the fluid is written into
// (FluidFields), the materials a choice is resolved against (Materials) and
// the resolved melt (Melt).
#include "fluid/Fluid.h"
#include "fluid/FluidFields.h"
#include "fluid/FluidSelection.h"
#include "fluid/Materials.h"
#include "fluid/Melt.h"

namespace corvalith {

// A number of the melt as a front end got it: a text to read with the
// decimal separator, or a number (Shown, when not empty, is the text a
// refusal quotes as "(... given)").
struct ChoiceNumber {
    std::string Text;
    std::optional<double> Number;
    std::string Shown;

    static ChoiceNumber Typed(std::string text) { return {std::move(text), std::nullopt, {}}; }
    static ChoiceNumber Of(double number, std::string shown = {}) {
        return {{}, number, std::move(shown)};
    }
};

// The melt as a user chooses it, before it is resolved: the data file's
// lines 14 to 16, a material by name or a materials file entry (as the
// text of one JSON object), shifted to a temperature, and single power-law
// values (viscosity in the fields' unit) that replace the fields' or the
// material's. Nothing given keeps the fields' fluid.
struct MeltChoice {
    bool FromFile = false;
    std::optional<std::string> MaterialName;
    std::optional<std::string> EntryJson;
    std::optional<ChoiceNumber> Temperature;
    std::optional<ChoiceNumber> Viscosity;
    std::optional<ChoiceNumber> ShearRate;
    std::optional<ChoiceNumber> FlowIndex;
};

// How a front end spells each key in its refusals, and how it words the
// refusal of a power-law value for a melt of another model.
struct MeltKeys {
    const char* FromFile;
    const char* Material;
    const char* Entry;
    const char* Temperature;
    const char* Viscosity;
    const char* ShearRate;
    const char* FlowIndex;
    const char* ModelNamePrefix;  // before the material's quoted name
    const char* ModelAdvice;      // after "is a <model> melt; "
    // An infinite number (1e400 given) is told as beyond a double's range.
    bool InfinityBeyondRange;
};

extern const MeltKeys CommandLineMeltKeys;  // --temperature
extern const MeltKeys PythonMeltKeys;       // temperature=
extern const MeltKeys JsonMeltKeys;         // "temperature"

// The one resolver of a melt choice: checks every value, looks the material
// up in `materials` or reads the entry as the materials file's reader does,
// and shifts it. Throws FluidError naming the key as `keys` spell it.
FluidSelection ResolveMeltChoice(const MeltChoice& choice, const std::vector<Material>& materials,
                                 char separator, const MeltKeys& keys);

// A materials file entry given as the text of one JSON object ("name"
// defaults to "melt"), read by the materials file's reader; throws
// FluidError "<entry key>: <what is wrong>".
Material ReadMeltEntry(std::string_view entryJson, const char* entryKey = "melt");

}  // namespace corvalith
