#include "LevelDiff.h"

#include "Entity.h"
#include "EntityFields.h"
#include "LevelText.h"
#include "ThreadPool.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// The offset as the level file would write its two numbers: offsets that SamePoint calls equal have
// equal keys.
std::string OffsetKey(const Vector3& by) {
    std::string key;
    AppendDecimal(key, by.x + 0.0); // -0 as 0, which SamePoint calls equal
    key += ' ';
    AppendDecimal(key, by.y + 0.0);
    return key;
}

void ComparePoints(const Entity& a, const Entity& b, EntityDifference& d) {
    const auto& p = a.Points();
    const auto& q = b.Points();
    d.pointCount = p.size() != q.size();
    const std::size_t common = std::min(p.size(), q.size());
    // A few groups are searched in turn; past that (every point moved by an offset of its own, after
    // a rotation) they are found by key.
    constexpr std::size_t kSearched = 8;
    std::unordered_map<std::string, std::size_t> groups;
    for (std::size_t i = 0; i < common; ++i) {
        if (EntityFields::SamePoint(p[i], q[i])) {
            continue;
        }
        const Vector3 by(q[i].x - p[i].x, q[i].y - p[i].y, 0.0);
        std::size_t group = d.points.size();
        if (d.points.size() <= kSearched) {
            group = static_cast<std::size_t>(
                std::find_if(d.points.begin(), d.points.end(),
                             [&](const PointMove& m) { return EntityFields::SamePoint(m.by, by); }) -
                d.points.begin());
        } else {
            if (groups.empty()) {
                for (std::size_t g = 0; g < d.points.size(); ++g) {
                    groups.emplace(OffsetKey(d.points[g].by), g);
                }
            }
            group = groups.try_emplace(OffsetKey(by), d.points.size()).first->second;
        }
        if (group == d.points.size()) {
            d.points.push_back({{static_cast<int>(i)}, by});
        } else {
            d.points[group].indexes.push_back(static_cast<int>(i));
        }
    }
}

} // namespace

std::vector<EntityDifference> DiffLevels(const EntityList& oldLevel, const EntityList& newLevel,
                                         const LevelMatch& match, const TextureLibrary& library) {
    const EntityFields fields(library);
    // The new level's entities are compared in runs on the program's threads, each run's
    // differences in new positions' order.
    constexpr std::size_t kRun = 4096;
    const std::size_t newCount = newLevel.size();
    std::vector<std::vector<EntityDifference>> runs((newCount + kRun - 1) / kRun);
    ThreadPool::Shared().ForEach(runs.size(), [&](std::size_t run) {
        const int end = static_cast<int>(std::min(newCount, (run + 1) * kRun));
        for (int j = static_cast<int>(run * kRun); j < end; ++j) {
            const int i = match.newToOld[j];
            EntityDifference d;
            d.newPosition = j;
            d.newEntity = newLevel[j].get();
            if (i < 0) {
                d.kind = EntityDifference::Added;
                runs[run].push_back(std::move(d));
                continue;
            }
            const Entity& a = *oldLevel[i];
            const Entity& b = *newLevel[j];
            d.oldPosition = i;
            d.oldEntity = &a;
            // Outside the run kept in order, yet at the same position (others were added and removed
            // around it): it shows no move.
            d.position = match.moved[j] != 0 && i != j;
            if (!fields.Same(EntityField::Points, a, b)) {
                ComparePoints(a, b, d);
            }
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
            d.kind = changed ? EntityDifference::Changed : EntityDifference::Moved;
            runs[run].push_back(std::move(d));
        }
    });
    // A removed entity stands above the first entity below it in the old level that is still there:
    // (that entity's new position, old position), increasing.
    std::vector<std::pair<int, int>> removed;
    int following = static_cast<int>(newCount);
    for (int i = static_cast<int>(oldLevel.size()) - 1; i >= 0; --i) {
        if (match.oldToNew[i] >= 0) {
            following = match.oldToNew[i];
        } else {
            removed.emplace_back(following, i);
        }
    }
    std::reverse(removed.begin(), removed.end());
    // In new positions' order, the removed ones standing at a position before the entity there.
    std::size_t total = removed.size();
    for (const auto& run : runs) {
        total += run.size();
    }
    std::vector<EntityDifference> differences;
    differences.reserve(total);
    auto nextRemoved = removed.begin();
    const auto addRemovedBefore = [&](int position) {
        for (; nextRemoved != removed.end() && nextRemoved->first <= position; ++nextRemoved) {
            EntityDifference d;
            d.kind = EntityDifference::Removed;
            d.oldPosition = nextRemoved->second;
            d.oldEntity = oldLevel[nextRemoved->second].get();
            differences.push_back(std::move(d));
        }
    };
    for (auto& run : runs) {
        for (EntityDifference& d : run) {
            addRemovedBefore(d.newPosition);
            differences.push_back(std::move(d));
        }
    }
    addRemovedBefore(static_cast<int>(newCount));
    return differences;
}
