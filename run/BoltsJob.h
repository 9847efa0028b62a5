#pragma once

#include <string_view>

#include "run/RunBolts.h"

namespace corvalith {

// A bolts job's options as JSON, keys named as corvalith-cli bolts names its
// options: the numbers "pitch", "first", "lead" (mm, all three needed),
// "transmission", "min_turn" (also a fraction text such as "1/16"),
// "sheet_width", "neck_in", "trim" (mm); "interpolate" ("linear", "cubic");
// "neighbour" (R1,R2,... as a text or an array of numbers); the texts of the
// files the command line reads: "current" (rows bolt,opening_mm),
// "influence" (the matrix, or an array of its rows), "measured" and "target"
// (thickness profiles); and the booleans "full_width", "sensitivity",
// "classic_targets". A number may come as a JSON number or as a text read
// with `separator`; an empty text or null leaves the key out. The files'
// texts are read by the run, whose refusals name the key. Throws JobRefused
// naming the key.
BoltsSettings BoltsOptionsFromJson(std::string_view json, char separator);

}  // namespace corvalith
