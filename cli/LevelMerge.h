#pragma once

#include "EntityFields.h"
#include "LevelMatch.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Entity;
class TextureLibrary;

// One entity of a merged level: a copy of shape with each field taken from the entity named for it.
struct MergedEntity {
    const Entity* shape = nullptr;
    std::array<const Entity*, kEntityFields.size()> fields{};
    // The control points taken one by one from both sides, in place of the points field's entity.
    std::optional<std::vector<Vector3>> points;

    // The new entity (its pivot recalculated).
    std::unique_ptr<Entity> Build() const;
    // shape when every field is its own, so that it stands for the new entity as it is; else null.
    const Entity* Whole() const;
};

// Where both sides changed the same thing differently. Both versions stay in the merged level, ours
// directly above theirs (only one when the other side removed the entity).
struct MergeConflict {
    std::string what;
    const Entity* ours = nullptr; // null when ours removed it
    const Entity* theirs = nullptr;
    // Where the two versions stand in the merged level, -1 for a side that removed it.
    int oursPosition = -1;
    int theirsPosition = -1;
};

struct LevelMergeResult {
    std::vector<MergedEntity> entities; // drawing order, position 0 first
    std::vector<MergeConflict> conflicts;
};

// A three-way merge of levels. Both sides are matched with the base; then a change made on one side
// only is taken, the same change made on both sides once, and changes to different fields of one
// entity on the two sides both, as are moves of different control points when neither side changed
// the point count. Entities added on either side are kept, each below the entity above
// it on its side (once when both sides added the same line); an entity removed on one side and unchanged (in
// its fields) on the other is removed; a move in the drawing order on one side is applied where the other
// side did not move the entity. The same field changed differently on both sides, a removal on one side with
// a change on the other, and moves of one entity to different places are conflicts.
LevelMergeResult MergeLevels(const EntityList& base, const EntityList& ours, const EntityList& theirs,
                             const TextureLibrary& library);
