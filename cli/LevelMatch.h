#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Entity;
class TextureLibrary;

// Which entity of one level is which of another. Levels store no names, so entities are matched by
// content: first the lines equal in both, in order (a longest common subsequence of lines), then,
// among the rest, pairs of the same kind that are alike (sharing their colour, texture and at least
// half their points, or with centres no farther apart than their size), those whose fields agree most
// first (the same control-point count, then the fewest differing fields, then the nearest centres of
// their extents). What is left was added or removed. A matched entity has moved in the drawing order
// when it stands outside the longest run of matches that keeps its order.
struct LevelMatch {
    std::vector<int> oldToNew; // per old position: the new position, or -1 when removed
    std::vector<int> newToOld; // per new position: the old position, or -1 when added
    std::vector<char> moved;   // per new position: matched, and moved in the drawing order
};

using EntityList = std::vector<std::unique_ptr<Entity>>;

LevelMatch MatchLevels(const EntityList& oldLevel, const EntityList& newLevel, const TextureLibrary& library);

// A hash of each entity's level line, so that one level matched against several is read once.
std::vector<std::uint64_t> LineHashes(const EntityList& level, const TextureLibrary& library);
// As above, with oldLevel's LineHashes.
LevelMatch MatchLevels(const EntityList& oldLevel, const std::vector<std::uint64_t>& oldHashes,
                       const EntityList& newLevel, const TextureLibrary& library);
