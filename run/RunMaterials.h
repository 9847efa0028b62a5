#pragma once

#include <string>
#include <vector>

#include "fluid/Fluid.h"

namespace corvalith {

// `corvalith-cli materials`: the built-in materials with a materials file
// laid over them.
struct MaterialsJob {
    std::string MaterialsFile;  // empty: the user's default file
};

struct MaterialsOutcome {
    int ExitCode = 0;  // 1 when the materials file cannot be used
    std::vector<Material> Materials;
    std::string Text;  // one line each (MaterialLine), as the command line prints them
    std::string Json;  // MaterialsJson
    std::vector<std::string> Messages;
};

// The materials listed; a file that cannot be used leaves the built-ins
// listed, its message and exit code 1.
MaterialsOutcome RunMaterials(const MaterialsJob& job);

// The outcome for materials already at hand (the built-ins alone where no
// file can be read).
MaterialsOutcome MaterialsOutcomeOf(std::vector<Material> materials);

// "1099.3 Pa.s at 100 1/s, flow index 0.3286": one line per material for
// `corvalith-cli materials`.
std::string MaterialLine(const Material& material);

}  // namespace corvalith
