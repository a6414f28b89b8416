#include "RoadNetwork.h"

#include "RoadShape.h"
#include "SpatialGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// A grid value: the road's index and which end.
std::uint64_t EndValue(std::size_t road, bool atStart) {
    return (static_cast<std::uint64_t>(road) << 1) | (atStart ? 1u : 0u);
}

bool Meets(const Vector3& a, const Vector3& b, double gap, double& distance) {
    distance = (a - b).Length();
    // Equal coordinates meet whatever the gap, also where their difference would underflow.
    return (a.x == b.x && a.y == b.y) || (gap > 0.0 && distance <= gap);
}

} // namespace

std::vector<NetworkRoad> FindRoadNetwork(const std::vector<CheckedEntity>& entities, double gap) {
    if (!(gap > 0.0) || !std::isfinite(gap)) {
        gap = 0.0;
    }
    std::vector<NetworkRoad> roads;
    for (const CheckedEntity& e : entities) {
        if (e.shape != EntityShape::Road) {
            continue;
        }
        NetworkRoad road;
        road.entity = &e;
        road.hasEnds = e.points.size() >= 4;
        if (road.hasEnds) {
            road.start.place = e.points.front();
            road.end.place = e.points.back();
        }
        roads.push_back(std::move(road));
    }

    // Cells a few gaps wide, so that an end's neighbours are in the cells next to its own.
    SpatialGrid grid(std::max(64.0, 2.0 * gap));
    grid.Reserve(2 * roads.size());
    for (std::size_t i = 0; i < roads.size(); ++i) {
        if (roads[i].hasEnds) {
            grid.Insert(EndValue(i, true), BoundingBox(roads[i].start.place, roads[i].start.place));
            grid.Insert(EndValue(i, false), BoundingBox(roads[i].end.place, roads[i].end.place));
        }
    }

    // A little beyond the gap, so that rounding at a cell's edge loses no end; Meets decides.
    const double reach = gap * (1.0 + 1e-9);
    for (std::size_t i = 0; i < roads.size(); ++i) {
        if (!roads[i].hasEnds) {
            continue;
        }
        for (const bool atStart : {true, false}) {
            RoadEnd& mine = atStart ? roads[i].start : roads[i].end;
            BoundingBox box(mine.place, mine.place);
            box.Inflate(Vector3(reach, reach, 0.0));
            Vector3 outward;
            const bool hasOutward = RoadOutward(roads[i].entity->points, atStart, outward);
            grid.Query(box, [&](std::uint64_t value) {
                const std::size_t other = static_cast<std::size_t>(value >> 1);
                const bool otherStart = (value & 1u) != 0;
                if (other == i && otherStart == atStart) {
                    return;
                }
                RoadJoin join;
                join.road = other;
                join.atStart = otherStart;
                const RoadEnd& theirs = otherStart ? roads[other].start : roads[other].end;
                if (!Meets(mine.place, theirs.place, gap, join.distance)) {
                    return;
                }
                Vector3 inward;
                if (hasOutward && RoadOutward(roads[other].entity->points, otherStart, inward)) {
                    join.hasAngle = true;
                    join.angle = AngleBetween(outward, Vector3(-inward.x, -inward.y, 0.0));
                }
                mine.joins.push_back(join);
            });
            std::sort(mine.joins.begin(), mine.joins.end(), [](const RoadJoin& a, const RoadJoin& b) {
                return a.road != b.road ? a.road < b.road : a.atStart > b.atStart;
            });
        }
    }
    return roads;
}
