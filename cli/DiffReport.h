#pragma once

#include "LevelDiff.h"

#include <iosfwd>
#include <string>

class TextureLibrary;

// A number as a level file holds it (six decimals), in its shortest form: 12.5, -3, 0.000001.
std::string LevelNumber(double value);

// One line per difference: "added Tree03 at position 0, centre (5, 5)", "removed Sign01 from position
// 2, centre (0, 55)", "changed Road02 (was Road03): width 25 -> 30; position 4 -> 0", "moved Tree01: position
// 3 -> 0".
void WriteDiffText(const std::vector<EntityDifference>& differences, const TextureLibrary& library,
                   std::ostream& out);
// The same as one JSON object, {"equal": ..., "differences": [...]}; the README describes it.
void WriteDiffJson(const std::vector<EntityDifference>& differences, const TextureLibrary& library,
                   std::ostream& out);
