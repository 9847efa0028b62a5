#pragma once

// The "bolts" object of a project file; for project/Project.cpp only.

#include <nlohmann/json.hpp>

#include "project/ProjectBolts.h"

namespace corvalith {

nlohmann::ordered_json ProjectBoltsToJson(const ProjectBolts& bolts);

// Reads and checks the object; throws ProjectError naming the key.
ProjectBolts ProjectBoltsFromJson(const nlohmann::ordered_json& object);

}  // namespace corvalith
