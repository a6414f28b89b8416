#pragma once

#include "LevelDiff.h"
#include "LevelImage.h"

#include <vector>

class CdocMain;

// The outline an entity is marked with: a closed loop (a building's rectangle, a polygon, a tree's
// circle, the edges of a road's strip) or a line (a sign, a road too short for a segment).
struct EntityOutline {
    std::vector<Vector3> points;
    bool closed = false;
};
EntityOutline OutlineOf(const Entity& e);

// The options of an image of the new level fitted to what differs (with a margin; the whole level
// when nothing does) with the differences marked: removed entities outlined in red, added ones in
// green, changed ones in yellow with their old shape in a thin dimmed outline. The differences must
// outlive the options.
LevelImageOptions DiffImageOptions(const std::vector<EntityDifference>& differences,
                                   LevelImageOptions options);
