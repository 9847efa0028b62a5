#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fluid/Fluid.h"

namespace corvalith {

// `window` (the window's fixed fluid) and the published melts whose data
// carry a source.
const std::vector<Material>& BuiltInMaterials();

// The entries of a materials file (docs and README: {"materials": [ ... ]}).
// Throws FluidError "<path>:<line>: <what is wrong>" for a file that is not
// JSON or an entry that cannot be used; nothing is taken from a broken file.
std::vector<Material> ParseMaterials(std::string_view text, const std::string& path);

// A materials file of a few thousand entries stays well under this.
inline constexpr std::size_t MaterialsFileByteLimit = 1 << 20;

// Reads and parses a materials file; throws FluidError naming the path when
// it cannot be read, is larger than the limit, or (not being a regular file)
// did not arrive in time.
std::vector<Material> ReadMaterialsFile(const std::string& path);

// `base` with `overrides` laid over it: an entry of the same name replaces
// the base entry in place, a new name is appended.
std::vector<Material> MergeMaterials(std::vector<Material> base,
                                     const std::vector<Material>& overrides);

// The entry of that name (exact), or nullptr.
const Material* FindMaterial(const std::vector<Material>& materials, std::string_view name);

// $XDG_CONFIG_HOME/corvalith/materials.json (~/.config when unset); empty
// when neither variable is set.
std::string DefaultMaterialsFile();

// The built-in materials with a user's file laid over them: `materialsFile`,
// or the default file when it is empty. A file that cannot be used leaves
// the built-ins alone and its message in `problem`; a missing default file
// is no problem.
std::vector<Material> LoadMaterials(const std::string& materialsFile, std::string& problem);

// One materials file entry as JSON text, ready to paste into "materials".
std::string MaterialJson(const Material& material);

}  // namespace corvalith
