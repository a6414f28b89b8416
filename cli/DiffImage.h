#pragma once

#include "LevelDiff.h"
#include "LevelImage.h"

#include <vector>

class CdocMain;

// The options of an image of the new level fitted to what differs (with a margin; the whole level
// when nothing does) with the differences marked: removed entities outlined in red, added ones in
// green, changed ones in yellow with their old shape in a thin dimmed outline. The options keep what
// they mark of the differences, which may go; the entities must outlive the options.
LevelImageOptions DiffImageOptions(const std::vector<EntityDifference>& differences,
                                   LevelImageOptions options);
