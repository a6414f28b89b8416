#include "LevelChecker.h"

#include "CentreSpacing.h"
#include "EntityChecks.h"
#include "ParallelFor.h"
#include "RoadShape.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cmath>

namespace {

// The outlier distance: ten times the median spacing, and at least this.
constexpr double kMinOutlierDistance = 10000.0;

BoundingBox Inflated(BoundingBox box, double by) {
    box.Inflate(Vector3(by, by, 0.0));
    return box;
}

double BoxDistance(const BoundingBox& a, const BoundingBox& b) {
    const double dx = std::max({0.0, a.left - b.right, b.left - a.right});
    const double dy = std::max({0.0, a.bottom - b.top, b.bottom - a.top});
    return std::sqrt(dx * dx + dy * dy);
}

std::uint64_t PointValue(std::uint32_t id, std::size_t point) {
    return (static_cast<std::uint64_t>(id) << 32) | static_cast<std::uint32_t>(point);
}

// The indexes of a road's ends and joints.
template <class Visit> void ForEachNode(const CheckedEntity& road, Visit visit) {
    if (road.shape != EntityShape::Road || road.points.size() < 4) {
        return;
    }
    for (std::size_t i = 0; i < road.points.size(); i += 3) {
        visit(i);
    }
}

// A building that can hold anything: two corners that differ.
bool IsBuilding(const CheckedEntity& e) {
    return e.shape == EntityShape::Building && e.points.size() == 2 && e.points[0] != e.points[1];
}

double Gap(const CheckSettings& settings) {
    return settings.gap > 0.0 ? settings.gap : 0.0;
}

} // namespace

struct LevelChecker::Record {
    CheckedEntity entity;
    bool live = false;
    // Has finite bounds, and so stands in the grids.
    bool placed = false;
    bool outlier = false;
    BoundingBox box;
    Vector3 centre;
    // What the checks found that this entity owns: its own faults, the gaps and kinks at its ends
    // that it names first, the buildings it stands in.
    std::vector<Finding> findings;
};

LevelChecker::LevelChecker(CheckSettings settings_) : settings(settings_) {}

LevelChecker::~LevelChecker() = default;

std::uint32_t LevelChecker::Add(CheckedEntity entity) {
    std::uint32_t id;
    if (!freeIds.empty()) {
        id = freeIds.back();
        freeIds.pop_back();
    } else {
        id = static_cast<std::uint32_t>(records.size());
        records.emplace_back();
    }
    Record& r = records[id];
    r = Record();
    r.entity = std::move(entity);
    r.live = true;
    r.placed = r.entity.Bounds(r.box);
    r.centre = r.box.Centre();
    index[r.entity.key] = id;
    return id;
}

void LevelChecker::Index(std::uint32_t id) {
    const Record& r = records[id];
    if (!r.placed) {
        return;
    }
    extents.Insert(id, r.box);
    if (IsBuilding(r.entity)) {
        buildings.Insert(id, r.box);
    }
    centres.Insert(id, BoundingBox(r.centre, r.centre));
    ForEachNode(r.entity, [&](std::size_t i) {
        const Vector3& p = r.entity.points[i];
        roadPoints.Insert(PointValue(id, i), BoundingBox(p, p));
    });
}

void LevelChecker::Unindex(std::uint32_t id) {
    const Record& r = records[id];
    if (!r.placed) {
        return;
    }
    extents.Remove(id, r.box);
    if (IsBuilding(r.entity)) {
        buildings.Remove(id, r.box);
    }
    centres.Remove(id, BoundingBox(r.centre, r.centre));
    ForEachNode(r.entity, [&](std::size_t i) {
        const Vector3& p = r.entity.points[i];
        roadPoints.Remove(PointValue(id, i), BoundingBox(p, p));
    });
}

void LevelChecker::Count(const std::vector<Finding>& findings, int sign) {
    for (const Finding& f : findings) {
        counts[static_cast<int>(f.GetSeverity())] += static_cast<std::size_t>(sign);
    }
}

void LevelChecker::Recheck(std::uint32_t id) {
    Record& r = records[id];
    Count(r.findings, -1);
    Find(r);
    Count(r.findings, +1);
}

void LevelChecker::Find(Record& r) const {
    r.findings.clear();
    CheckEntityAlone(r.entity, settings, r.findings);
    if (r.placed) {
        if (r.entity.shape == EntityShape::Road) {
            CheckRoadEnds(r, r.findings);
        } else if (r.entity.shape == EntityShape::Tree || r.entity.shape == EntityShape::Sign) {
            CheckInsideBuilding(r, r.findings);
        }
    }
}

namespace {

// Whether a names a pair's finding rather than b: the one whose name comes first.
bool Owns(const CheckedEntity& a, const CheckedEntity& b) {
    return a.name != b.name ? a.name < b.name : a.key < b.key;
}

// The fix that puts a road's end (index end) on target: the handle next to it moves along, and when
// the target is another end (pointing out of its road along outward) the handle is turned so that
// the road carries on smoothly.
FindingFix SnapEndFix(const CheckedEntity& road, std::size_t end, const Vector3& target,
                      const Vector3* outward) {
    FindingFix fix;
    const std::size_t handle = end == 0 ? 1 : end - 1;
    const Vector3 p = road.points[end];
    const Vector3 h = road.points[handle];
    const double length = (h - p).Length();
    fix.entity = road.key;
    fix.available = true;
    fix.indices = {static_cast<int>(end), static_cast<int>(handle)};
    fix.before = {p, h};
    Vector3 moved = h + (target - p);
    if (outward && length > 0.0) {
        moved = Vector3(target.x + outward->x * length, target.y + outward->y * length, 0.0);
    }
    fix.after = {target, moved};
    return fix;
}

} // namespace

void LevelChecker::CheckRoadEnds(const Record& record, std::vector<Finding>& out) const {
    const CheckedEntity& road = record.entity;
    const std::vector<Vector3>& points = road.points;
    if (points.size() < 4) {
        return;
    }
    const std::size_t last = points.size() - 1;
    const std::uint32_t self = index.at(road.key);
    const double gap = Gap(settings);
    struct Node {
        std::uint32_t id;
        std::size_t point;
        double distance;
    };
    std::vector<Node> near;
    for (const std::size_t end : {std::size_t(0), last}) {
        const Vector3 p = points[end];
        near.clear();
        roadPoints.Query(Inflated(BoundingBox(p, p), gap + 1e-6), [&](std::uint64_t value) {
            const std::uint32_t id = static_cast<std::uint32_t>(value >> 32);
            const std::size_t point = static_cast<std::size_t>(value & 0xffffffffu);
            if (id == self && point == end) {
                return;
            }
            // A road's own joints are its shape; only its other end can meet or miss this one.
            if (id == self && point != (end == 0 ? last : 0)) {
                return;
            }
            const double d = (records[id].entity.points[point] - p).Length();
            if (d <= gap || Coincide(records[id].entity.points[point], p)) {
                near.push_back({id, point, d});
            }
        });
        std::sort(near.begin(), near.end(), [](const Node& a, const Node& b) {
            return a.id != b.id ? a.id < b.id : a.point < b.point;
        });
        int meeting = 0;
        const Node* met = nullptr;
        for (const Node& n : near) {
            if (Coincide(records[n.id].entity.points[n.point], p)) {
                ++meeting;
                met = &n;
            }
        }
        for (std::size_t i = 0; i < near.size();) {
            std::size_t j = i;
            bool connected = false;
            while (j < near.size() && near[j].id == near[i].id) {
                connected = connected || Coincide(records[near[j].id].entity.points[near[j].point], p);
                ++j;
            }
            if (near[i].id == self) {
                connected = false; // a loop nearly closed is a gap of its own
            }
            for (std::size_t k = i; k < j && !connected; ++k) {
                const Node& n = near[k];
                const CheckedEntity& other = records[n.id].entity;
                const bool otherEnd = n.point == 0 || n.point == other.points.size() - 1;
                if (Coincide(other.points[n.point], p)) {
                    continue;
                }
                if (n.id == self && end != 0) {
                    continue; // found from the start
                }
                if (otherEnd && n.id != self && !Owns(road, other)) {
                    continue; // the other road names this gap
                }
                Finding f;
                f.check = CheckKind::RoadGap;
                const std::string distance = FormatAmount(n.distance);
                f.message = road.name + " ends " + distance + (distance == "1" ? " unit" : " units") +
                            " from " +
                            (n.id == self ? std::string("its other end")
                                          : other.name + (otherEnd ? "'s end" : "'s joint"));
                f.entities = {road.key};
                f.names = {road.name};
                if (n.id != self) {
                    f.entities.push_back(other.key);
                    f.names.push_back(other.name);
                }
                f.place = p;
                Vector3 outward;
                const bool smooth = otherEnd && RoadOutward(other.points, n.point == 0, outward);
                f.fix = SnapEndFix(road, end, other.points[n.point], smooth ? &outward : nullptr);
                out.push_back(std::move(f));
            }
            i = j;
        }
        // Two ends meeting, and nothing else there: the road carries on into the other.
        if (meeting != 1) {
            continue;
        }
        const CheckedEntity& other = records[met->id].entity;
        const bool otherEnd = met->point == 0 || met->point == other.points.size() - 1;
        if (!otherEnd || (met->id == self && end != 0) || (met->id != self && !Owns(road, other))) {
            continue;
        }
        Vector3 mine, theirs;
        if (!RoadOutward(points, end == 0, mine) || !RoadOutward(other.points, met->point == 0, theirs)) {
            continue;
        }
        const double angle = AngleBetween(mine, Vector3(-theirs.x, -theirs.y, 0.0));
        if (!(angle > settings.kink)) {
            continue;
        }
        Finding f;
        f.check = CheckKind::RoadKink;
        f.message = road.name + " turns " + FormatAmount(angle) + " degrees where it meets " +
                    (met->id == self ? std::string("its other end") : other.name);
        f.entities = {road.key};
        f.names = {road.name};
        if (met->id != self) {
            f.entities.push_back(other.key);
            f.names.push_back(other.name);
        }
        f.place = p;
        const std::size_t handle = end == 0 ? 1 : end - 1;
        if ((points[handle] - p).Length() > 0.0) {
            f.fix = SnapEndFix(road, end, p, &theirs);
        }
        out.push_back(std::move(f));
    }
}

void LevelChecker::CheckInsideBuilding(const Record& record, std::vector<Finding>& out) const {
    const CheckedEntity& e = record.entity;
    if (e.points.size() != 2 || e.points[0] == e.points[1]) {
        return;
    }
    const std::uint32_t self = index.at(e.key);
    std::vector<const CheckedEntity*> holders;
    buildings.Query(record.box, [&](std::uint64_t value) {
        const std::uint32_t id = static_cast<std::uint32_t>(value);
        const Record& b = records[id];
        if (id != self && b.box.left <= record.box.left && record.box.right <= b.box.right &&
            b.box.bottom <= record.box.bottom && record.box.top <= b.box.top) {
            holders.push_back(&b.entity);
        }
    });
    // A building over several cells is offered once for each.
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (const CheckedEntity* b : holders) {
        Finding f;
        f.check = CheckKind::Overlap;
        f.message = e.name + " stands wholly inside " + b->name;
        f.entities = {e.key, b->key};
        f.names = {e.name, b->name};
        f.place = record.centre;
        out.push_back(std::move(f));
    }
}

bool LevelChecker::IsOutlier(std::uint32_t id) const {
    const Record& r = records[id];
    if (!r.placed) {
        return false;
    }
    int cx, cy;
    centres.CellOf(r.centre.x, r.centre.y, cx, cy);
    if (const auto* own = centres.Cell(cx, cy); own && own->size() >= 2) {
        return false; // a cell's diagonal is the outlier distance
    }
    bool alone = true;
    bool anyOther = false;
    // Centres are never farther apart than their extents, so a near centre settles it.
    for (int x = cx - 2; x <= cx + 2 && alone; ++x) {
        for (int y = cy - 2; y <= cy + 2 && alone; ++y) {
            if (const auto* cell = centres.Cell(x, y)) {
                for (const std::uint64_t value : *cell) {
                    if (value != id) {
                        anyOther = true;
                        if ((records[value].centre - r.centre).Length() <= outlierDistance) {
                            alone = false;
                            break;
                        }
                    }
                }
            }
        }
    }
    if (!alone) {
        return false;
    }
    // A large entity can reach near with its extent while its centre lies far off.
    extents.Query(Inflated(r.box, outlierDistance), [&](std::uint64_t value) {
        if (alone && value != id) {
            anyOther = true;
            if (BoxDistance(records[value].box, r.box) <= outlierDistance) {
                alone = false;
            }
        }
    });
    return alone && (anyOther || index.size() > 1);
}

void LevelChecker::SetOutlier(std::uint32_t id, bool outlier) {
    Record& r = records[id];
    if (r.outlier != outlier) {
        r.outlier = outlier;
        counts[static_cast<int>(Severity::Info)] += outlier ? 1 : static_cast<std::size_t>(-1);
    }
}

void LevelChecker::RecheckOutliersNear(const Vector3& centre) {
    int cx, cy;
    centres.CellOf(centre.x, centre.y, cx, cy);
    for (int x = cx - 2; x <= cx + 2; ++x) {
        for (int y = cy - 2; y <= cy + 2; ++y) {
            const auto* cell = centres.Cell(x, y);
            if (!cell) {
                continue;
            }
            if (cell->size() == 1) {
                const std::uint32_t id = static_cast<std::uint32_t>(cell->front());
                SetOutlier(id, IsOutlier(id));
                continue;
            }
            for (const std::uint64_t value : *cell) {
                SetOutlier(static_cast<std::uint32_t>(value), false);
            }
        }
    }
}

Finding LevelChecker::OutlierFinding(const Record& r) const {
    Finding f;
    f.check = CheckKind::Outlier;
    f.message =
        r.entity.name + " is more than " + FormatAmount(outlierDistance) + " units from every other entity";
    f.entities = {r.entity.key};
    f.names = {r.entity.name};
    f.place = r.centre;
    return f;
}

void LevelChecker::MeasureSpacing() {
    std::vector<Vector3> points;
    points.reserve(records.size());
    for (const Record& r : records) {
        if (r.live && r.placed) {
            points.push_back(r.centre);
        }
    }
    outlierDistance = std::max(kMinOutlierDistance, 10.0 * MedianSpacing(points));
    if (!std::isfinite(outlierDistance)) {
        outlierDistance = kMinOutlierDistance;
    }
}

void LevelChecker::Reset(std::vector<CheckedEntity> entities) {
    records.clear();
    freeIds.clear();
    index.clear();
    counts[0] = counts[1] = counts[2] = 0;
    records.reserve(entities.size());
    extents.Reserve(entities.size());
    roadPoints.Reserve(entities.size());
    centres.Reserve(entities.size());
    index.reserve(entities.size());
    std::vector<double> sizes;
    sizes.reserve(entities.size());
    for (CheckedEntity& e : entities) {
        if (index.count(e.key)) {
            continue;
        }
        const Record& r = records[Add(std::move(e))];
        if (r.placed) {
            sizes.push_back(std::max(r.box.right - r.box.left, r.box.top - r.box.bottom));
        }
    }
    double typical = 1.0;
    if (!sizes.empty()) {
        const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
        std::nth_element(sizes.begin(), middle, sizes.end());
        typical = *middle;
    }
    const double gap = Gap(settings);
    // Twice the typical extent: most entities then lie in one to four cells.
    extents.Clear(std::max({2.0 * typical, 4.0 * gap, 1.0}));
    buildings.Clear(extents.CellSize());
    // Road ends and joints are far fewer than the cells of a fine grid over a large level: cells of a
    // quarter of the extents' hold a few each.
    roadPoints.Clear(std::max({8.0 * gap, 64.0, extents.CellSize() / 4.0}));
    MeasureSpacing();
    centres.Clear(outlierDistance / std::sqrt(2.0));
    // The four grids are independent of one another: each is filled by a task of its own.
    const auto fill = [this](SpatialGrid& grid, auto insert) {
        for (std::uint32_t id = 0; id < records.size(); ++id) {
            if (records[id].placed) {
                insert(grid, id, records[id]);
            }
        }
    };
    ThreadPool::Job extentsFill = ThreadPool::Shared().Start([&] {
        fill(extents, [](SpatialGrid& grid, std::uint32_t id, const Record& r) { grid.Insert(id, r.box); });
    });
    ThreadPool::Job buildingsFill = ThreadPool::Shared().Start([&] {
        fill(buildings, [](SpatialGrid& grid, std::uint32_t id, const Record& r) {
            if (IsBuilding(r.entity)) {
                grid.Insert(id, r.box);
            }
        });
    });
    ThreadPool::Job centresFill = ThreadPool::Shared().Start([&] {
        fill(centres, [](SpatialGrid& grid, std::uint32_t id, const Record& r) {
            grid.Insert(id, BoundingBox(r.centre, r.centre));
        });
    });
    fill(roadPoints, [](SpatialGrid& grid, std::uint32_t id, const Record& r) {
        ForEachNode(r.entity, [&](std::size_t i) {
            const Vector3& p = r.entity.points[i];
            grid.Insert(PointValue(id, i), BoundingBox(p, p));
        });
    });
    extentsFill.Wait();
    buildingsFill.Wait();
    centresFill.Wait();
    // Each entity's findings are its own, and the grids are only read: the entities are checked
    // on several threads.
    ParallelFor(records.size(), [this](std::size_t begin, std::size_t end) {
        for (std::size_t id = begin; id < end; ++id) {
            Find(records[id]);
            records[id].outlier = IsOutlier(static_cast<std::uint32_t>(id));
        }
    });
    for (const Record& r : records) {
        Count(r.findings, +1);
        counts[static_cast<int>(Severity::Info)] += r.outlier ? 1 : 0;
    }
}

void LevelChecker::Neighbours(const BoundingBox& box, std::vector<std::uint32_t>& out) {
    extents.Query(box, [&](std::uint64_t value) { out.push_back(static_cast<std::uint32_t>(value)); });
}

void LevelChecker::Update(std::vector<CheckedEntity> changed, const std::vector<std::uint64_t>& removed) {
    const double margin = Gap(settings) + 1e-6;
    std::vector<std::uint32_t> affected;
    std::vector<Vector3> moved;
    const auto take = [&](std::uint64_t key) {
        const auto found = index.find(key);
        if (found == index.end()) {
            return;
        }
        const std::uint32_t id = found->second;
        Record& r = records[id];
        if (r.placed) {
            Neighbours(Inflated(r.box, margin), affected);
            moved.push_back(r.centre);
        }
        Unindex(id);
        Count(r.findings, -1);
        SetOutlier(id, false);
        r = Record();
        index.erase(found);
        freeIds.push_back(id);
    };
    for (const std::uint64_t key : removed) {
        take(key);
    }
    for (CheckedEntity& e : changed) {
        take(e.key);
        const std::uint32_t id = Add(std::move(e));
        Index(id);
        const Record& r = records[id];
        affected.push_back(id);
        if (r.placed) {
            Neighbours(Inflated(r.box, margin), affected);
            moved.push_back(r.centre);
        }
    }
    std::sort(affected.begin(), affected.end());
    affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
    for (const std::uint32_t id : affected) {
        if (records[id].live) {
            Recheck(id);
        }
    }
    for (const Vector3& centre : moved) {
        RecheckOutliersNear(centre);
    }
}

std::vector<const Finding*> LevelChecker::AllFindings(std::vector<Finding>& outliers) const {
    std::vector<const Finding*> all;
    for (const Record& r : records) {
        if (r.live && r.outlier) {
            outliers.push_back(OutlierFinding(r));
        }
    }
    all.reserve(counts[0] + counts[1] + counts[2]);
    for (const Record& r : records) {
        for (const Finding& f : r.findings) {
            all.push_back(&f);
        }
    }
    for (const Finding& f : outliers) {
        all.push_back(&f);
    }
    return all;
}

void LevelChecker::VisitFindingsByKey(const std::function<void(const Finding&)>& visit) const {
    std::vector<Finding> outliers;
    // One list a check, kept in the order found: for a level given in key order (as the command line
    // gives it), that is already the order of the first entity's key.
    constexpr int kChecks = static_cast<int>(CheckKind::Overlap) + 1;
    std::vector<const Finding*> byCheck[kChecks];
    for (const Finding* f : AllFindings(outliers)) {
        byCheck[static_cast<int>(f->check)].push_back(f);
    }
    const auto byKey = [](const Finding* a, const Finding* b) { return a->entities < b->entities; };
    for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Info}) {
        for (std::vector<const Finding*>& list : byCheck) {
            if (list.empty() || list.front()->GetSeverity() != severity) {
                continue;
            }
            if (!std::is_sorted(list.begin(), list.end(), byKey)) {
                std::stable_sort(list.begin(), list.end(), byKey);
            }
            for (const Finding* f : list) {
                visit(*f);
            }
        }
    }
}

std::vector<Finding> LevelChecker::Findings(std::size_t limit) const {
    std::vector<Finding> outliers;
    std::vector<const Finding*> all = AllFindings(outliers);
    const auto before = [](const Finding* a, const Finding* b) { return FindingBefore(*a, *b); };
    const std::size_t n = std::min(limit, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(), before);
    std::vector<Finding> result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        result.push_back(*all[i]);
    }
    return result;
}

std::vector<Finding> CheckLevel(std::vector<CheckedEntity> entities, const CheckSettings& settings) {
    LevelChecker checker(settings);
    checker.Reset(std::move(entities));
    return checker.Findings();
}
