#pragma once

#include "LevelMatch.h"
#include "Vector3.h"

#include <vector>

class Entity;
class TextureLibrary;

// Control points that moved by the same offset, by index.
struct PointMove {
    std::vector<int> indexes;
    Vector3 by;
};

// One difference between two levels.
struct EntityDifference {
    enum Kind { Added, Removed, Changed, Moved };
    Kind kind = Changed;
    int oldPosition = -1; // -1 for an added entity
    int newPosition = -1; // -1 for a removed one
    const Entity* oldEntity = nullptr;
    const Entity* newEntity = nullptr;
    // For Changed and Moved: what differs. Moved has nothing but position.
    bool position = false; // moved in the drawing order
    bool pointCount = false;
    std::vector<PointMove> points; // the points both have that moved, grouped by offset
    bool pivot = false;
    bool width = false;
    bool colour = false;
    bool texture = false;
    bool textureScale = false;
};

// The differences from oldLevel to newLevel in the new level's drawing order (position 0 first), each
// removed entity just above the entity that followed it in the old level. Empty when the levels are
// equal as levels.
std::vector<EntityDifference> DiffLevels(const EntityList& oldLevel, const EntityList& newLevel,
                                         const LevelMatch& match, const TextureLibrary& library);
