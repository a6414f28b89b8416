#include "EntitySnap.h"

#include "Building.h"
#include "CdocMain.h"
#include "Entity.h"
#include "KVPolygon.h"
#include "Road.h"
#include "StatusText.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int kKinds = 3;

// Cell coordinates stay well inside int so that a ring around any of them can be walked in int64.
constexpr double kCellLimit = 1 << 30;

bool Finite(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Calls visit(position, pointIndex) for every target of the kind the entity has.
template <class Visit> void ForEachTarget(const Entity& entity, SnapKind kind, Visit visit) {
    const std::vector<Vector3>& points = entity.Points();
    const int count = static_cast<int>(points.size());
    const EntityClass* type = &entity.GetClass();
    if (type == &Road::Class) {
        if (kind == SnapKind::RoadEnd) {
            if (count >= 1) {
                visit(points[0], 0);
            }
            if (count >= 2) {
                visit(points[count - 1], count - 1);
            }
        } else if (kind == SnapKind::Point) {
            for (int i = 1; i < count - 1; ++i) {
                visit(points[i], i);
            }
        }
    } else if (type == &Building::Class || type == &KVPolygon::Class) {
        if (kind != SnapKind::Corner) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            visit(points[i], i);
        }
        if (type == &Building::Class && count == 2) {
            visit(Vector3{points[0].x, points[1].y, 0.0}, -1);
            visit(Vector3{points[1].x, points[0].y, 0.0}, -1);
        }
    } else if (kind == SnapKind::Point) {
        for (int i = 0; i < count; ++i) {
            visit(points[i], i);
        }
    }
}

} // namespace

std::string SnapTarget::Label() const {
    if (entity == nullptr) {
        return std::string();
    }
    switch (kind) {
    case SnapKind::RoadEnd:
        return entity->GetName() + " end";
    case SnapKind::Corner:
        return entity->GetName() + " corner";
    case SnapKind::Point:
        break;
    }
    return entity->GetName() + FormatStatus(" point %i", {static_cast<double>(pointIndex + 1)});
}

bool SnapExclusion::Excludes(const Entity& candidate, int point) const {
    if (&candidate == entity &&
        (pointIndex == -1 || point == pointIndex || &candidate.GetClass() == &Building::Class ||
         std::find(points.begin(), points.end(), point) != points.end())) {
        return true;
    }
    return entities && entities(candidate);
}

// The entities with targets of one kind, listed in every cell that holds one of those targets. The
// occupied cells are kept sorted, each with its run of entries, so that a cell is found by a binary
// search and the grid costs a pointer an entry and a few bytes an occupied cell.
struct EntitySnap::Grid {
    double cell = 1.0;
    std::vector<std::uint64_t> keys;
    // The entries of keys[i] are entries[starts[i]] up to entries[starts[i + 1]].
    std::vector<std::uint32_t> starts;
    std::vector<Entity*> entries;
    // The occupied cells lie within these cell coordinates.
    std::int64_t minX = 0, maxX = -1, minY = 0, maxY = -1;

    std::int64_t Coordinate(double v) const {
        const double c = std::floor(v / cell);
        return static_cast<std::int64_t>(std::clamp(c, -kCellLimit, kCellLimit));
    }
    static std::uint64_t Key(std::int64_t x, std::int64_t y) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
               static_cast<std::uint32_t>(y);
    }
    static std::pair<std::int64_t, std::int64_t> Cell(std::uint64_t key) {
        return {static_cast<std::int32_t>(key >> 32), static_cast<std::int32_t>(key & 0xffffffffu)};
    }
    // The entries of the cell, or an empty run.
    std::pair<const Entity* const*, const Entity* const*> Find(std::int64_t x, std::int64_t y) const {
        const std::uint64_t key = Key(x, y);
        const auto found = std::lower_bound(keys.begin(), keys.end(), key);
        if (found == keys.end() || *found != key) {
            return {nullptr, nullptr};
        }
        const std::size_t i = static_cast<std::size_t>(found - keys.begin());
        return {entries.data() + starts[i], entries.data() + starts[i + 1]};
    }
    // Lists the entities' targets of the kind. Cells of about 64 targets each, over the area the
    // targets cover: few enough cells, and few enough listings of an entity in more than one, for a
    // few bytes an entity, and few enough targets for a search of a few cells to take microseconds.
    template <class Entities, class Get> void Fill(SnapKind kind, const Entities& entities, Get get) {
        double left = std::numeric_limits<double>::infinity(), right = -left, bottom = left, top = -left;
        std::size_t count = 0;
        for (const auto& entity : entities) {
            ForEachTarget(*get(entity), kind, [&](const Vector3& p, int) {
                if (Finite(p)) {
                    left = std::min(left, p.x);
                    right = std::max(right, p.x);
                    bottom = std::min(bottom, p.y);
                    top = std::max(top, p.y);
                    ++count;
                }
            });
        }
        if (count == 0) {
            return;
        }
        const double width = right - left;
        const double height = top - bottom;
        const double extent = std::max(width, height);
        double size = 8.0 * std::sqrt(std::max(width, extent / 1024.0) * std::max(height, extent / 1024.0) /
                                      static_cast<double>(count));
        size = std::max(size, extent / (kCellLimit / 4));
        cell = std::isfinite(size) && size > 0.0 ? size : 1.0;

        std::vector<std::pair<std::uint64_t, Entity*>> listed;
        listed.reserve(count);
        std::vector<std::uint64_t> own;
        for (const auto& item : entities) {
            Entity* entity = get(item);
            own.clear();
            ForEachTarget(*entity, kind, [&](const Vector3& p, int) {
                if (!Finite(p)) {
                    return;
                }
                const std::int64_t x = Coordinate(p.x);
                const std::int64_t y = Coordinate(p.y);
                const std::uint64_t key = Key(x, y);
                if (std::find(own.begin(), own.end(), key) == own.end()) {
                    own.push_back(key);
                    listed.emplace_back(key, entity);
                    minX = maxX < minX ? x : std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = maxY < minY ? y : std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            });
        }
        std::stable_sort(listed.begin(), listed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        entries.reserve(listed.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (i == 0 || listed[i].first != listed[i - 1].first) {
                keys.push_back(listed[i].first);
                starts.push_back(static_cast<std::uint32_t>(i));
            }
            entries.push_back(listed[i].second);
        }
        starts.push_back(static_cast<std::uint32_t>(listed.size()));
        keys.shrink_to_fit();
        starts.shrink_to_fit();
    }
    std::size_t Bytes() const {
        return keys.capacity() * sizeof(std::uint64_t) + starts.capacity() * sizeof(std::uint32_t) +
               entries.capacity() * sizeof(Entity*);
    }
};

// The best target found so far for one kind: the nearest within the radius.
struct EntitySnap::Best {
    SnapKind kind = SnapKind::RoadEnd;
    // The squared distance a target must not exceed: the radius's, then the best's.
    double limit = 0.0;
    std::optional<SnapTarget> target;
    std::size_t handle = 0;
    std::size_t currentHandle = 0;

    void Offer(const Vector3& from, const Vector3& position, Entity& entity, int pointIndex,
               const SnapExclusion& exclude) {
        const double dx = position.x - from.x;
        const double dy = position.y - from.y;
        const double d = dx * dx + dy * dy;
        // Strictly nearer than the best, or within the radius for the first.
        if ((target ? d < limit : d <= limit) && !exclude.Excludes(entity, pointIndex)) {
            limit = d;
            target = SnapTarget{position, kind, &entity, pointIndex};
            handle = currentHandle;
        }
    }
};

EntitySnap::EntitySnap(CdocMain& document_) : document(&document_), grids(kKinds) {
    document->AddObserver(*this);
}

EntitySnap::~EntitySnap() {
    if (document != nullptr) {
        document->RemoveObserver(*this);
    }
}

void EntitySnap::Build() {
    stale.clear();
    changed.clear();
    changedGrids.clear();
    grids.assign(kKinds, Grid{});
    built = true;
    if (document == nullptr) {
        return;
    }
    // The kinds' grids side by side.
    ThreadPool::Shared().ForEach(kKinds, [this](std::size_t k) {
        grids[k].Fill(static_cast<SnapKind>(k), document->Entities(), [](const auto& e) { return e.get(); });
    });
}

void EntitySnap::IndexChanged() {
    if (!changedGrids.empty() || changed.empty()) {
        return;
    }
    changedGrids.assign(kKinds, Grid{});
    const std::vector<Entity*> entities(changed.begin(), changed.end());
    for (int k = 0; k < kKinds; ++k) {
        changedGrids[static_cast<std::size_t>(k)].Fill(static_cast<SnapKind>(k), entities,
                                                       [](Entity* e) { return e; });
    }
}

void EntitySnap::Search(const Vector3& point, const SnapExclusion& exclude, Best& best) {
    const auto kind = static_cast<std::size_t>(best.kind);
    SearchGrid(grids[kind], true, point, exclude, best);
    if (!changedGrids.empty()) {
        SearchGrid(changedGrids[kind], false, point, exclude, best);
    }
}

void EntitySnap::SearchGrid(const Grid& grid, bool skipStale, const Vector3& point,
                            const SnapExclusion& exclude, Best& best) const {
    const auto visitRun = [&](const Entity* const* first, const Entity* const* last) {
        for (; first != last; ++first) {
            Entity& entity = *const_cast<Entity*>(*first);
            if (skipStale && !stale.empty() && stale.count(&entity) != 0) {
                continue;
            }
            ForEachTarget(entity, best.kind,
                          [&](const Vector3& p, int index) { best.Offer(point, p, entity, index, exclude); });
        }
    };
    if (!grid.keys.empty()) {
        const std::int64_t cx = grid.Coordinate(point.x);
        const std::int64_t cy = grid.Coordinate(point.y);
        const std::size_t probeLimit = grid.keys.size() + 64;
        std::size_t probes = 0;
        bool scanAll = false;
        const auto probe = [&](std::int64_t x, std::int64_t y) {
            if (x < grid.minX || x > grid.maxX || y < grid.minY || y > grid.maxY) {
                return;
            }
            // A cell wholly farther than the best is passed over (a clamped cell at the edge of
            // the range may hold targets beyond its square: it is never passed over).
            const double left = static_cast<double>(x) * grid.cell,
                         bottom = static_cast<double>(y) * grid.cell;
            const double dx = std::max({0.0, left - point.x, point.x - (left + grid.cell)});
            const double dy = std::max({0.0, bottom - point.y, point.y - (bottom + grid.cell)});
            const bool clamped = std::abs(static_cast<double>(x)) >= kCellLimit ||
                                 std::abs(static_cast<double>(y)) >= kCellLimit;
            if (!clamped && dx * dx + dy * dy > best.limit) {
                return;
            }
            if (++probes > probeLimit) {
                scanAll = true;
                return;
            }
            const auto [first, last] = grid.Find(x, y);
            visitRun(first, last);
        };
        // Rings of cells around the point's cell, outwards, while a ring can still hold a target nearer
        // than the best: every cell of ring k lies at least (k - 1) cells away from the point.
        const std::int64_t away =
            std::max({std::int64_t{0}, grid.minX - cx, cx - grid.maxX, grid.minY - cy, cy - grid.maxY});
        for (std::int64_t k = away; !scanAll; ++k) {
            const double nearest = static_cast<double>(k - 1) * grid.cell;
            if (k > 0 && nearest * nearest > best.limit) {
                break;
            }
            if (cx - k < grid.minX && cx + k > grid.maxX && cy - k < grid.minY && cy + k > grid.maxY) {
                break;
            }
            if (k == 0) {
                probe(cx, cy);
                continue;
            }
            const std::int64_t x0 = std::max(cx - k, grid.minX), x1 = std::min(cx + k, grid.maxX);
            for (const std::int64_t y : {cy - k, cy + k}) {
                if (y >= grid.minY && y <= grid.maxY) {
                    for (std::int64_t x = x0; x <= x1 && !scanAll; ++x) {
                        probe(x, y);
                    }
                }
            }
            const std::int64_t y0 = std::max(cy - k + 1, grid.minY), y1 = std::min(cy + k - 1, grid.maxY);
            for (const std::int64_t x : {cx - k, cx + k}) {
                if (x >= grid.minX && x <= grid.maxX) {
                    for (std::int64_t y = y0; y <= y1 && !scanAll; ++y) {
                        probe(x, y);
                    }
                }
            }
        }
        if (scanAll) {
            // The rings would walk more empty cells than there are occupied ones: go through those.
            const double reach = std::sqrt(best.limit);
            const std::int64_t x0 = grid.Coordinate(point.x - reach), x1 = grid.Coordinate(point.x + reach);
            const std::int64_t y0 = grid.Coordinate(point.y - reach), y1 = grid.Coordinate(point.y + reach);
            for (std::size_t i = 0; i < grid.keys.size(); ++i) {
                const auto [x, y] = Grid::Cell(grid.keys[i]);
                if (x0 <= x && x <= x1 && y0 <= y && y <= y1) {
                    visitRun(grid.entries.data() + grid.starts[i], grid.entries.data() + grid.starts[i + 1]);
                }
            }
        }
    }
}

std::optional<SnapTarget> EntitySnap::Find(const Vector3& point, double radius, const SnapExclusion& exclude,
                                           bool alt) {
    if (const auto found = FindForPoints({point}, radius, exclude, alt)) {
        return found->target;
    }
    return std::nullopt;
}

std::optional<EntitySnap::HandleSnap> EntitySnap::FindForPoints(const std::vector<Vector3>& points,
                                                                double radius, const SnapExclusion& exclude,
                                                                bool alt) {
    if (alt || !(radius > 0.0) || !std::isfinite(radius) || document == nullptr) {
        return std::nullopt;
    }
    // Indexing afresh costs less than searching a great many changed entities one by one.
    const std::size_t indexed = IndexedEntities();
    if (built && std::max(changed.size(), stale.size()) > 1024 + indexed / 16) {
        built = false;
    }
    if (!built) {
        Build();
    }
    IndexChanged();
    for (int k = 0; k < kKinds; ++k) {
        Best best;
        best.kind = static_cast<SnapKind>(k);
        best.limit = radius * radius;
        for (std::size_t h = 0; h < points.size(); ++h) {
            if (!Finite(points[h])) {
                continue;
            }
            best.currentHandle = h;
            Search(points[h], exclude, best);
        }
        if (best.target) {
            return HandleSnap{*best.target, best.handle};
        }
    }
    return std::nullopt;
}

std::size_t EntitySnap::IndexedEntities() const {
    std::size_t count = 0;
    for (const Grid& grid : grids) {
        count = std::max(count, grid.entries.size());
    }
    return count;
}

std::size_t EntitySnap::Bytes() const {
    std::size_t bytes = sizeof(*this);
    for (const std::vector<Grid>* kinds : {&grids, &changedGrids}) {
        for (const Grid& grid : *kinds) {
            bytes += grid.Bytes();
        }
    }
    // A node of a set: the value, the next pointer and the bucket's.
    return bytes + (stale.size() + changed.size()) * 3 * sizeof(void*);
}

void EntitySnap::MarkChanged(Entity& entity) {
    if (built) {
        stale.insert(&entity);
        changed.insert(&entity);
        changedGrids.clear();
    }
}

void EntitySnap::MarkGone(const Entity& entity) {
    if (built) {
        stale.insert(&entity);
        changed.erase(const_cast<Entity*>(&entity));
        changedGrids.clear();
    }
}

void EntitySnap::Invalidate() {
    built = false;
    grids.assign(kKinds, Grid{});
    stale.clear();
    changed.clear();
    changedGrids.clear();
}

void EntitySnap::EntityInserted(CdocMain&, int, Entity& entity) {
    MarkChanged(entity);
}

void EntitySnap::EntityRemoved(CdocMain&, int, Entity& entity) {
    MarkGone(entity);
}

void EntitySnap::EntityChanged(CdocMain&, Entity& entity) {
    MarkChanged(entity);
}

void EntitySnap::AllEntitiesChanged(CdocMain&) {
    Invalidate();
}

void EntitySnap::EntitiesReset(CdocMain&) {
    Invalidate();
}

void EntitySnap::DocumentDestroyed(CdocMain&) {
    Invalidate();
    document = nullptr;
}
