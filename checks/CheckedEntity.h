#pragma once

#include "BoundingBox.h"
#include "Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Entity;

enum class EntityShape { Road, Building, Polygon, Sign, Tree, Other };

// What the checks read of one entity, copied out of the level so that a check can run on another
// thread while the level changes. key is how findings name the entity: the CLI gives list positions,
// the editor the entity's address.
struct CheckedEntity {
    std::uint64_t key = 0;
    EntityShape shape = EntityShape::Other;
    std::string name;
    // A road's complete segments only (3k + 1 points), as the drawing has them.
    std::vector<Vector3> points;
    double width = 0.0;
    // The texture word that names no file of the textures folder, or empty.
    std::string missingTexture;

    // The extent the checks use: the points' (a tree's circle); false when there are no points or a
    // coordinate is not finite.
    bool Bounds(BoundingBox& out) const;
};

// What the checker keeps of an entity once it has checked it alone: enough to check it against its
// neighbours and to word its findings again, and of its geometry only a road's, which the ends and
// joints of other roads are checked against.
struct KeptEntity {
    std::uint64_t key = 0;
    EntityShape shape = EntityShape::Other;
    std::string name;
    // A road's complete segments; empty for every other kind.
    std::vector<Vector3> points;
    // The missing texture word, only when there is one.
    std::unique_ptr<std::string> missingTexture;
};

CheckedEntity SnapshotEntity(const Entity& entity, std::uint64_t key);
// Every entity of a level's list, keyed by its list position or, byAddress, by its address; copied on
// the program's thread pool.
std::vector<CheckedEntity> SnapshotAll(const std::vector<std::unique_ptr<Entity>>& entities, bool byAddress);
// Appends the copies of the entities at [begin, end) to out, as SnapshotAll makes them.
void SnapshotRange(const std::vector<std::unique_ptr<Entity>>& entities, std::size_t begin, std::size_t end,
                   bool byAddress, std::vector<CheckedEntity>& out);

// What the checks are told to look for.
struct CheckSettings {
    // Road ends closer than this to another road's end or joint, without meeting it, are a gap.
    double gap = 2.0;
    // Joints whose tangents differ by more than this many degrees are a kink.
    double kink = 20.0;
};
