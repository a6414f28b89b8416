#pragma once

#include "DocumentObserver.h"
#include "Vector3.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class CdocMain;
class Entity;

// What a position can snap to, in the order they are preferred: a road's first or last control
// point, any other control point of a road, a sign or a tree, a corner of a building or a ground
// polygon.
enum class SnapKind : std::uint8_t { RoadEnd, Point, Corner };

// A place of an entity that a position snapped to. position is the entity's own coordinates, bit
// for bit.
struct SnapTarget {
    Vector3 position;
    SnapKind kind = SnapKind::Point;
    Entity* entity = nullptr;
    // The control point at position; -1 for a building's corner that is not one of its two points.
    int pointIndex = -1;

    // What the marker's label says: "Road03 end", "Building02 corner", "Road01 point 4".
    std::string Label() const;
};

// What a search must not snap to: the point being dragged or the entities being moved.
struct SnapExclusion {
    SnapExclusion() = default;
    SnapExclusion(const Entity* entity_, int pointIndex_ = -1,
                  std::function<bool(const Entity&)> entities_ = {})
        : entity(entity_), pointIndex(pointIndex_), entities(std::move(entities_)) {}

    // This entity, whole, or only its control point pointIndex when that is not -1. A building
    // counts whole either way: its other corners follow the dragged one.
    const Entity* entity = nullptr;
    int pointIndex = -1;
    // Every entity for which this holds, too (a selection being moved).
    std::function<bool(const Entity&)> entities;
    // More control points of entity: those a drag moves along with the dragged one.
    std::vector<int> points;

    bool Excludes(const Entity& candidate, int point) const;
};

// The snap targets of one level and the search for the one a position snaps to. The level is
// indexed on the first search after it was opened or changed wholesale; later changes reach the index
// through the document's notifications, the entities they changed indexed apart (again after each
// change) and searched beside it until there are enough of them to index the level afresh. The index lists
// each entity once in every cell of its own targets, one grid a kind, so that it holds little more than a
// pointer an entity.
class EntitySnap : private DocumentObserver {
public:
    explicit EntitySnap(CdocMain& document);
    ~EntitySnap() override;
    EntitySnap(const EntitySnap&) = delete;
    EntitySnap& operator=(const EntitySnap&) = delete;

    // The target point snaps to: the nearest one of the most preferred kind that has any within
    // radius level units (borders included). Nothing with alt (Alt held turns entity snapping off),
    // for a radius that is not positive or a point that is not finite.
    std::optional<SnapTarget> Find(const Vector3& point, double radius, const SnapExclusion& exclude = {},
                                   bool alt = false);

    // An entity moved as a whole snaps by whichever of its points comes to a target first: the
    // target the best of points finds (the most preferred kind, then the nearest), with the index
    // of that point in handle.
    struct HandleSnap {
        SnapTarget target;
        std::size_t handle = 0;
    };
    std::optional<HandleSnap> FindForPoints(const std::vector<Vector3>& points, double radius,
                                            const SnapExclusion& exclude = {}, bool alt = false);

    // About how many entities the index lists (the listings of its largest grid), and how many
    // changed since it was built.
    std::size_t IndexedEntities() const;
    std::size_t ChangedEntities() const { return changed.size(); }
    // What the index holds in memory, roughly, in bytes.
    std::size_t Bytes() const;

private:
    struct Grid;
    struct Best;
    void Build();
    void Search(const Vector3& point, const SnapExclusion& exclude, Best& best);
    void SearchGrid(const Grid& grid, bool skipStale, const Vector3& point, const SnapExclusion& exclude,
                    Best& best) const;
    // Indexes the changed entities, unless they are already.
    void IndexChanged();
    void MarkChanged(Entity& entity);
    void MarkGone(const Entity& entity);
    void Invalidate();

    void EntityInserted(CdocMain& document, int position, Entity& entity) override;
    void EntityRemoved(CdocMain& document, int position, Entity& entity) override;
    void EntityChanged(CdocMain& document, Entity& entity) override;
    void AllEntitiesChanged(CdocMain& document) override;
    void EntitiesReset(CdocMain& document) override;
    void DocumentDestroyed(CdocMain& document) override;

    CdocMain* document;
    bool built = false;
    std::vector<Grid> grids;
    // Entities whose entries in the grids no longer hold (changed, or gone: never read through them).
    std::unordered_set<const Entity*> stale;
    // Entities of the level inserted or changed since the grids were built.
    std::unordered_set<Entity*> changed;
    // The changed entities as they are now, indexed as the level is; empty until a search needs them.
    std::vector<Grid> changedGrids;
};
