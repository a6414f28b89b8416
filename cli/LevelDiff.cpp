/*
 * Turns a finished match of two levels into a sorted list of differences. A pass over the new
 * level finds added, changed and moved entities, a pass over the old one finds removed ones, and a
 * sort by key merges them into the new level's order. The results point into both levels, which
 * must outlive them.
 */
#include "LevelDiff.h"

#include "Entity.h"
#include "EntityFields.h"

#include <algorithm>
#include <tuple>

namespace {

// Groups moved points by offset: if points 0 and 2 move by (5, 0) and point 1 by (0, 3), the
// groups are {0, 2} and {1}. Points beyond the shorter list show only through pointCount.
void ComparePoints(const Entity& a, const Entity& b, EntityDifference& d) {
    const auto& p = a.Points();
    const auto& q = b.Points();
    d.pointCount = p.size() != q.size();
    const std::size_t common = std::min(p.size(), q.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (EntityFields::SamePoint(p[i], q[i])) {
            continue;
        }
        const Vector3 by(q[i].x - p[i].x, q[i].y - p[i].y, 0.0);
        const auto group = std::find_if(d.points.begin(), d.points.end(), [&](const PointMove& m) {
            return EntityFields::SamePoint(m.by, by);
        });
        if (group == d.points.end()) {
            d.points.push_back({{static_cast<int>(i)}, by});
        } else {
            group->indexes.push_back(static_cast<int>(i));
        }
    }
}

} // namespace

std::vector<EntityDifference> DiffLevels(const EntityList& oldLevel, const EntityList& newLevel,
                                         const LevelMatch& match, const TextureLibrary& library) {
    const EntityFields fields(library);
    // Sorted by (new position the difference stands at, removed ones first, old position).
    std::vector<std::tuple<int, int, int, EntityDifference>> keyed;
    for (int j = 0; j < static_cast<int>(newLevel.size()); ++j) {
        const int i = match.newToOld[j];
        EntityDifference d;
        d.newPosition = j;
        d.newEntity = newLevel[j].get();
        if (i < 0) {
            d.kind = EntityDifference::Added;
            keyed.emplace_back(j, 1, -1, std::move(d));
            continue;
        }
        const Entity& a = *oldLevel[i];
        const Entity& b = *newLevel[j];
        d.oldPosition = i;
        d.oldEntity = &a;
        d.position = match.moved[j] != 0;
        if (!fields.Same(EntityField::Points, a, b)) {
            ComparePoints(a, b, d);
        }
        // The pivot is no EntityField, so it is compared on its own.
        d.pivot = !EntityFields::SamePoint(a.GetPivot(), b.GetPivot());
        d.width = !fields.Same(EntityField::Width, a, b);
        d.colour = !fields.Same(EntityField::Colour, a, b);
        d.texture = !fields.Same(EntityField::Texture, a, b);
        d.textureScale = !fields.Same(EntityField::TextureScale, a, b);
        const bool changed = d.pointCount || !d.points.empty() || d.pivot || d.width || d.colour ||
                             d.texture || d.textureScale;
        if (!changed && !d.position) {
            continue;
        }
        // A changed field outranks a move; position stays set, so a report can still show both.
        d.kind = changed ? EntityDifference::Changed : EntityDifference::Moved;
        keyed.emplace_back(j, 1, i, std::move(d));
    }
    // A removed entity stands above the first entity below it in the old level that is still there.
    int following = static_cast<int>(newLevel.size());
    // Going backwards keeps the next surviving entity at hand. With old A, B, C and new A, C, the
    // removed B takes C's new position 1 and the key (1, 0, 1), ahead of C's own (1, 1, 2).
    // Entities removed at the end take the new level's size and so come last.
    for (int i = static_cast<int>(oldLevel.size()) - 1; i >= 0; --i) {
        if (match.oldToNew[i] >= 0) {
            following = match.oldToNew[i];
            continue;
        }
        EntityDifference d;
        d.kind = EntityDifference::Removed;
        d.oldPosition = i;
        d.oldEntity = oldLevel[i].get();
        keyed.emplace_back(following, 0, i, std::move(d));
    }
    // No two keys are equal, so the order is fixed although std::sort is not stable.
    std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        return std::tie(std::get<0>(x), std::get<1>(x), std::get<2>(x)) <
               std::tie(std::get<0>(y), std::get<1>(y), std::get<2>(y));
    });
    std::vector<EntityDifference> differences;
    differences.reserve(keyed.size());
    for (auto& entry : keyed) {
        differences.push_back(std::move(std::get<3>(entry)));
    }
    return differences;
}
