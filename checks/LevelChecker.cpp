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
template <class Visit> void ForEachNode(const KeptEntity& road, Visit visit) {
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
    KeptEntity entity;
    bool live = false;
    // Has finite bounds, and so stands in the grids.
    bool placed = false;
    bool outlier = false;
    // A building that can hold anything (see IsBuilding).
    bool building = false;
    // Two points that differ: a tree or sign that a building can hold.
    bool holdable = false;
    // How many of the findings come first that the entity has alone, which only its own change changes.
    std::uint32_t alone = 0;
    BoundingBox box;
    // What the checks found that this entity owns: its own faults, then the gaps and kinks at its
    // ends that it names first and the buildings it stands in.
    std::vector<StoredFinding> findings;

    Vector3 Centre() const { return box.Centre(); }
};

LevelChecker::LevelChecker(CheckSettings settings_) : settings(settings_) {}

LevelChecker::~LevelChecker() = default;

void LevelChecker::Fill(std::uint32_t id, CheckedEntity entity) {
    Record& r = records[id];
    r = Record();
    r.live = true;
    r.placed = entity.Bounds(r.box);
    r.building = IsBuilding(entity);
    r.holdable = entity.points.size() == 2 && entity.points[0] != entity.points[1];
    CheckEntityAlone(entity, settings, r.findings);
    r.alone = static_cast<std::uint32_t>(r.findings.size());
    r.entity.key = entity.key;
    r.entity.shape = entity.shape;
    r.entity.name = std::move(entity.name);
    if (entity.shape == EntityShape::Road) {
        r.entity.points = std::move(entity.points);
    }
    if (!entity.missingTexture.empty()) {
        r.entity.missingTexture = std::make_unique<std::string>(std::move(entity.missingTexture));
    }
}

std::uint32_t LevelChecker::Add(CheckedEntity entity) {
    std::uint32_t id;
    if (!freeIds.empty()) {
        id = freeIds.back();
        freeIds.pop_back();
    } else {
        id = static_cast<std::uint32_t>(records.size());
        records.emplace_back();
    }
    index[entity.key] = id;
    Fill(id, std::move(entity));
    return id;
}

void LevelChecker::Index(std::uint32_t id) {
    const Record& r = records[id];
    if (!r.placed) {
        return;
    }
    extents.Insert(id, r.box);
    if (r.building) {
        buildings.Insert(id, r.box);
    }
    centres.Insert(id, BoundingBox(r.Centre(), r.Centre()));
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
    if (r.building) {
        buildings.Remove(id, r.box);
    }
    centres.Remove(id, BoundingBox(r.Centre(), r.Centre()));
    ForEachNode(r.entity, [&](std::size_t i) {
        const Vector3& p = r.entity.points[i];
        roadPoints.Remove(PointValue(id, i), BoundingBox(p, p));
    });
}

void LevelChecker::Count(const std::vector<StoredFinding>& findings, int sign) {
    for (const StoredFinding& f : findings) {
        counts[static_cast<int>(f.GetSeverity())] += static_cast<std::size_t>(sign);
    }
}

void LevelChecker::Recheck(std::uint32_t id) {
    Record& r = records[id];
    Count(r.findings, -1);
    Find(id);
    Count(r.findings, +1);
}

void LevelChecker::Find(std::uint32_t id) {
    Record& r = records[id];
    r.findings.resize(r.alone);
    if (r.placed) {
        if (r.entity.shape == EntityShape::Road) {
            CheckRoadEnds(id, r.findings);
        } else if (r.entity.shape == EntityShape::Tree || r.entity.shape == EntityShape::Sign) {
            CheckInsideBuilding(id, r.findings);
        }
    }
    // Most entities own nothing more than a few findings: room for more is given back.
    if (r.findings.capacity() > r.findings.size() + 2) {
        r.findings.shrink_to_fit();
    }
}

namespace {

// Whether a names a pair's finding rather than b: the one whose name comes first.
bool Owns(const KeptEntity& a, const KeptEntity& b) {
    return a.name != b.name ? a.name < b.name : a.key < b.key;
}

// The fix that puts a road's end (index end) on target: the handle next to it moves along, and when
// the target is another end (pointing out of its road along outward) the handle is turned so that
// the road carries on smoothly.
FindingFix SnapEndFix(const KeptEntity& road, std::size_t end, const Vector3& target,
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

void LevelChecker::CheckRoadEnds(std::uint32_t self, std::vector<StoredFinding>& out) const {
    const KeptEntity& road = records[self].entity;
    const std::vector<Vector3>& points = road.points;
    if (points.size() < 4) {
        return;
    }
    const std::size_t last = points.size() - 1;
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
                const KeptEntity& other = records[n.id].entity;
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
                StoredFinding f;
                f.check = CheckKind::RoadGap;
                f.place = p;
                f.amount = n.distance;
                f.other = n.id;
                f.index = static_cast<std::int32_t>(end);
                f.otherIndex = static_cast<std::int32_t>(n.point);
                out.push_back(f);
            }
            i = j;
        }
        // Two ends meeting, and nothing else there: the road carries on into the other.
        if (meeting != 1) {
            continue;
        }
        const KeptEntity& other = records[met->id].entity;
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
        StoredFinding f;
        f.check = CheckKind::RoadKink;
        f.place = p;
        f.amount = angle;
        f.other = met->id;
        f.index = static_cast<std::int32_t>(end);
        f.otherIndex = static_cast<std::int32_t>(met->point);
        out.push_back(f);
    }
}

void LevelChecker::CheckInsideBuilding(std::uint32_t self, std::vector<StoredFinding>& out) const {
    const Record& record = records[self];
    if (!record.holdable) {
        return;
    }
    std::vector<std::uint32_t> holders;
    buildings.Query(record.box, [&](std::uint64_t value) {
        const std::uint32_t id = static_cast<std::uint32_t>(value);
        const Record& b = records[id];
        if (id != self && b.box.left <= record.box.left && record.box.right <= b.box.right &&
            b.box.bottom <= record.box.bottom && record.box.top <= b.box.top) {
            holders.push_back(id);
        }
    });
    // A building over several cells is offered once for each.
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (const std::uint32_t b : holders) {
        StoredFinding f;
        f.check = CheckKind::Overlap;
        f.place = record.Centre();
        f.other = b;
        out.push_back(f);
    }
}

bool LevelChecker::IsOutlier(std::uint32_t id) const {
    const Record& r = records[id];
    if (!r.placed) {
        return false;
    }
    int cx, cy;
    const Vector3 centre = r.Centre();
    centres.CellOf(centre.x, centre.y, cx, cy);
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
                        if ((records[value].Centre() - centre).Length() <= outlierDistance) {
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

void LevelChecker::MeasureSpacing() {
    std::vector<Vector3> points;
    points.reserve(records.size());
    for (const Record& r : records) {
        if (r.live && r.placed) {
            points.push_back(r.Centre());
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
    index.reserve(entities.size());
    // The first entity of each key, each checked alone on several threads as it is recorded.
    std::vector<std::uint32_t> kept;
    kept.reserve(entities.size());
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (index.emplace(entities[i].key, static_cast<std::uint32_t>(kept.size())).second) {
            kept.push_back(static_cast<std::uint32_t>(i));
        }
    }
    records.resize(kept.size());
    ParallelFor(records.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t id = begin; id < end; ++id) {
            Fill(static_cast<std::uint32_t>(id), std::move(entities[kept[id]]));
        }
    });
    // The copies' geometry is no longer needed: it goes before the grids are made.
    std::vector<CheckedEntity>().swap(entities);
    std::vector<std::uint32_t>().swap(kept);
    extents.Reserve(records.size());
    roadPoints.Reserve(records.size());
    std::vector<double> sizes;
    sizes.reserve(records.size());
    for (const Record& r : records) {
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
            if (r.building) {
                grid.Insert(id, r.box);
            }
        });
    });
    ThreadPool::Job centresFill = ThreadPool::Shared().Start([&] {
        fill(centres, [](SpatialGrid& grid, std::uint32_t id, const Record& r) {
            grid.Insert(id, BoundingBox(r.Centre(), r.Centre()));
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
            Find(static_cast<std::uint32_t>(id));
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
            moved.push_back(r.Centre());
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
        // Its findings alone are counted now; the re-check below counts them out and in again.
        Count(records[id].findings, +1);
        Index(id);
        const Record& r = records[id];
        affected.push_back(id);
        if (r.placed) {
            Neighbours(Inflated(r.box, margin), affected);
            moved.push_back(r.Centre());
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

std::vector<LevelChecker::Ref> LevelChecker::AllFindings() const {
    std::vector<Ref> all;
    all.reserve(counts[0] + counts[1] + counts[2]);
    for (std::uint32_t id = 0; id < records.size(); ++id) {
        for (std::uint32_t i = 0; i < records[id].findings.size(); ++i) {
            all.push_back({id, i});
        }
    }
    for (std::uint32_t id = 0; id < records.size(); ++id) {
        if (records[id].live && records[id].outlier) {
            all.push_back({id, kOutlier});
        }
    }
    return all;
}

CheckKind LevelChecker::CheckOf(const Ref& ref) const {
    return ref.finding == kOutlier ? CheckKind::Outlier : records[ref.id].findings[ref.finding].check;
}

Finding LevelChecker::Make(const Ref& ref) const {
    const Record& r = records[ref.id];
    const KeptEntity& e = r.entity;
    Finding f;
    if (ref.finding == kOutlier) {
        f.check = CheckKind::Outlier;
        f.message =
            e.name + " is more than " + FormatAmount(outlierDistance) + " units from every other entity";
        f.entities = {e.key};
        f.names = {e.name};
        f.place = r.Centre();
        return f;
    }
    const StoredFinding& found = r.findings[ref.finding];
    if (found.other == StoredFinding::kNoOther) {
        return AloneFinding(found, e);
    }
    const KeptEntity& other = records[found.other].entity;
    const bool self = found.other == ref.id;
    f.check = found.check;
    f.entities = {e.key};
    f.names = {e.name};
    if (!self) {
        f.entities.push_back(other.key);
        f.names.push_back(other.name);
    }
    f.place = found.place;
    if (found.check == CheckKind::Overlap) {
        f.message = e.name + " stands wholly inside " + other.name;
        return f;
    }
    const auto end = static_cast<std::size_t>(found.index);
    const auto point = static_cast<std::size_t>(found.otherIndex);
    const bool otherEnd = point == 0 || point == other.points.size() - 1;
    if (found.check == CheckKind::RoadGap) {
        const std::string distance = FormatAmount(found.amount);
        f.message = e.name + " ends " + distance + (distance == "1" ? " unit" : " units") + " from " +
                    (self ? std::string("its other end") : other.name + (otherEnd ? "'s end" : "'s joint"));
        Vector3 outward;
        const bool smooth = otherEnd && RoadOutward(other.points, point == 0, outward);
        f.fix = SnapEndFix(e, end, other.points[point], smooth ? &outward : nullptr);
        return f;
    }
    // Two road ends that meet at a kink.
    f.message = e.name + " turns " + FormatAmount(found.amount) + " degrees where it meets " +
                (self ? std::string("its other end") : other.name);
    const std::size_t handle = end == 0 ? 1 : end - 1;
    Vector3 theirs;
    if ((e.points[handle] - e.points[end]).Length() > 0.0 && RoadOutward(other.points, point == 0, theirs)) {
        f.fix = SnapEndFix(e, end, e.points[end], &theirs);
    }
    return f;
}

namespace {

// What FindingBefore compares of a finding, short of its message.
struct SortKey {
    CheckKind check;
    const std::string* first;
    const std::string* second; // null when it names one entity
    const Vector3* place;
};

} // namespace

bool LevelChecker::Before(const Ref& a, const Ref& b) const {
    const auto key = [this](const Ref& ref, Vector3& centre) {
        const Record& r = records[ref.id];
        if (ref.finding == kOutlier) {
            centre = r.Centre();
            return SortKey{CheckKind::Outlier, &r.entity.name, nullptr, &centre};
        }
        const StoredFinding& f = r.findings[ref.finding];
        const bool pair = f.other != StoredFinding::kNoOther && f.other != ref.id;
        return SortKey{f.check, &r.entity.name, pair ? &records[f.other].entity.name : nullptr, &f.place};
    };
    Vector3 centreA, centreB;
    const SortKey ka = key(a, centreA);
    const SortKey kb = key(b, centreB);
    if (CheckSeverity(ka.check) != CheckSeverity(kb.check)) {
        return CheckSeverity(ka.check) > CheckSeverity(kb.check);
    }
    if (ka.check != kb.check) {
        return ka.check < kb.check;
    }
    if (const int c = CompareNames(*ka.first, *kb.first); c != 0) {
        return c < 0;
    }
    if (ka.second && kb.second) {
        if (const int c = CompareNames(*ka.second, *kb.second); c != 0) {
            return c < 0;
        }
    } else if ((ka.second != nullptr) != (kb.second != nullptr)) {
        return kb.second != nullptr;
    }
    if (ka.place->x != kb.place->x) {
        return ka.place->x < kb.place->x;
    }
    if (ka.place->y != kb.place->y) {
        return ka.place->y < kb.place->y;
    }
    if (const int c = Make(a).message.compare(Make(b).message); c != 0) {
        return c < 0;
    }
    // Findings alike in all they say go by the keys of their entities, so that which of them a cut
    // at the shown limit keeps follows from the level, not from the records the entities have.
    if (KeysBefore(a, b) || KeysBefore(b, a)) {
        return KeysBefore(a, b);
    }
    return a.finding < b.finding;
}

bool LevelChecker::KeysBefore(const Ref& a, const Ref& b) const {
    const auto keys = [this](const Ref& ref, std::uint64_t& second) {
        const Record& r = records[ref.id];
        if (ref.finding != kOutlier) {
            const StoredFinding& f = r.findings[ref.finding];
            if (f.other != StoredFinding::kNoOther && f.other != ref.id) {
                second = records[f.other].entity.key;
                return true;
            }
        }
        return false;
    };
    const std::uint64_t firstA = records[a.id].entity.key;
    const std::uint64_t firstB = records[b.id].entity.key;
    if (firstA != firstB) {
        return firstA < firstB;
    }
    std::uint64_t secondA = 0, secondB = 0;
    const bool pairA = keys(a, secondA);
    const bool pairB = keys(b, secondB);
    if (pairA != pairB) {
        return pairB;
    }
    return pairA && secondA < secondB;
}

void LevelChecker::VisitFindingsByKey(const std::function<void(const Finding&)>& visit) const {
    // One list a check, kept in the order found: for a level given in key order (as the command line
    // gives it), that is already the order of the first entity's key.
    constexpr int kChecks = static_cast<int>(CheckKind::Overlap) + 1;
    std::vector<Ref> byCheck[kChecks];
    for (const Ref& ref : AllFindings()) {
        byCheck[static_cast<int>(CheckOf(ref))].push_back(ref);
    }
    const auto byKey = [this](const Ref& a, const Ref& b) { return KeysBefore(a, b); };
    for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Info}) {
        for (int check = 0; check < kChecks; ++check) {
            std::vector<Ref>& list = byCheck[check];
            if (list.empty() || CheckSeverity(static_cast<CheckKind>(check)) != severity) {
                continue;
            }
            if (!std::is_sorted(list.begin(), list.end(), byKey)) {
                std::stable_sort(list.begin(), list.end(), byKey);
            }
            for (const Ref& ref : list) {
                visit(Make(ref));
            }
            std::vector<Ref>().swap(list);
        }
    }
}

std::vector<Finding> LevelChecker::Findings(std::size_t limit) const {
    std::vector<Ref> all = AllFindings();
    const auto before = [this](const Ref& a, const Ref& b) { return Before(a, b); };
    const std::size_t n = std::min(limit, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(), before);
    std::vector<Finding> result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        result.push_back(Make(all[i]));
    }
    return result;
}

std::vector<Finding> CheckLevel(std::vector<CheckedEntity> entities, const CheckSettings& settings) {
    LevelChecker checker(settings);
    checker.Reset(std::move(entities));
    return checker.Findings();
}
