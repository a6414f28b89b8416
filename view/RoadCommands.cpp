#include "RoadCommands.h"

#include "CdocMain.h"
#include "Entity.h"
#include "HistorySteps.h"
#include "Road.h"
#include "RoadGeometry.h"
#include "RoadMesh.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A copy of the road's state with points in place of its own.
std::unique_ptr<Entity> WithPoints(const Entity& road, const std::vector<Vector3>& points, bool recentre) {
    std::unique_ptr<Entity> state = CopyEntityState(road);
    state->ClearPoints();
    for (const Vector3& p : points) {
        state->InsertPoint(p, -1);
    }
    if (recentre) {
        state->RecalculatePivot();
    }
    return state;
}

// The place of the centre line nearest to position, or the joint or road end nearest to it when
// one lies within tolerance level units of it, exactly there.
RoadPlace PlaceNear(const std::vector<Vector3>& points, const Vector3& position, double tolerance) {
    RoadPlace place = NearestRoadPlace(points, position);
    if (RoadSegments(points) == 0) {
        return place;
    }
    const std::size_t first = 3 * static_cast<std::size_t>(place.segment);
    const Vector3 at = SegmentPoint(points.data() + first, place.t);
    const double before = (points[first] - at).Length(), after = (points[first + 3] - at).Length();
    if (std::min(before, after) <= tolerance) {
        place.t = before <= after ? 0.0 : 1.0;
    }
    return place;
}

// The two ends of a road with the points beside them: one segment that begins and ends as the road.
std::vector<Vector3> EndsOf(const Entity& road) {
    const int n = road.GetPointCount();
    if (n < 4) {
        return {};
    }
    return {road.GetPoint(0), road.GetPoint(1), road.GetPoint(n - 2), road.GetPoint(n - 1)};
}

bool ApplyPoints(CdocMain& document, Entity& road, const char* action, const std::vector<Vector3>& points,
                 bool recentre) {
    document.Apply(MakeEntityStateStep(StepName(action, road), road, WithPoints(road, points, recentre)));
    return true;
}

} // namespace

bool IsRoad(const Entity* entity) {
    return entity != nullptr && &entity->GetClass() == &Road::Class;
}

std::vector<Vector3> RoadPoints(const Entity& road) {
    std::vector<Vector3> points;
    points.reserve(static_cast<std::size_t>(road.GetPointCount()));
    for (int i = 0; i < road.GetPointCount(); ++i) {
        points.push_back(road.GetPoint(i));
    }
    return points;
}

int JointNear(const Entity& road, const Vector3& position, double tolerance) {
    if (!IsRoad(&road)) {
        return -1;
    }
    const std::vector<Vector3> points = RoadPoints(road);
    int best = -1;
    double bestDistance = tolerance;
    for (int i = 3; IsInnerJoint(points, i); i += 3) {
        const double distance = (points[static_cast<std::size_t>(i)] - position).Length();
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

bool InsertJointAt(CdocMain& document, Entity& road, const Vector3& position, double tolerance) {
    if (!IsRoad(&road)) {
        return false;
    }
    std::vector<Vector3> points = RoadPoints(road);
    if (!InsertJoint(points, PlaceNear(points, position, tolerance))) {
        return false;
    }
    return ApplyPoints(document, road, "Insert Joint", points, false);
}

bool CanSplitRoadAt(const Entity& road, const Vector3& position, double tolerance) {
    if (!IsRoad(&road)) {
        return false;
    }
    const std::vector<Vector3> points = RoadPoints(road);
    std::vector<Vector3> first, second;
    return SplitRoad(points, PlaceNear(points, position, tolerance), first, second);
}

Entity* SplitRoadAt(CdocMain& document, Entity& road, const Vector3& position, double tolerance) {
    const int at = document.PositionOf(&road);
    if (!IsRoad(&road) || at < 0) {
        return nullptr;
    }
    const std::vector<Vector3> points = RoadPoints(road);
    std::vector<Vector3> first, second;
    if (!SplitRoad(points, PlaceNear(points, position, tolerance), first, second)) {
        return nullptr;
    }
    std::unique_ptr<Entity> rest = WithPoints(road, second, true);
    document.AssignNameAndNumber(*rest);
    Entity* added = rest.get();
    const std::string name = StepName("Split Road Here", road);
    std::vector<std::unique_ptr<HistoryStep>> steps;
    steps.push_back(MakeEntityStateStep(name, road, WithPoints(road, first, true)));
    steps.push_back(MakeInsertionStep(name, at, std::move(rest)));
    document.Apply(MakeCompositeStep(name, std::move(steps)));
    return added;
}

bool ReverseRoad(CdocMain& document, Entity& road) {
    if (!IsRoad(&road) || road.GetPointCount() < 2) {
        return false;
    }
    return ApplyPoints(document, road, "Reverse Road", ReversedRoad(RoadPoints(road)), false);
}

const char* JointEditName(JointEdit edit) {
    switch (edit) {
    case JointEdit::Smooth:
        return "Smooth Joint";
    case JointEdit::Corner:
        return "Make Corner";
    case JointEdit::Remove:
        return "Remove Joint";
    }
    return "";
}

namespace {

bool ChangeJoint(std::vector<Vector3>& points, int joint, JointEdit edit) {
    switch (edit) {
    case JointEdit::Smooth:
        return SmoothJoint(points, joint);
    case JointEdit::Corner:
        return MakeCorner(points, joint);
    case JointEdit::Remove:
        return RemoveJoint(points, joint);
    }
    return false;
}

} // namespace

bool CanEditJoint(const Entity& road, int joint, JointEdit edit) {
    if (!IsRoad(&road)) {
        return false;
    }
    std::vector<Vector3> points = RoadPoints(road);
    // Any inner joint can go; only the fit would take time.
    return edit == JointEdit::Remove ? IsInnerJoint(points, joint) : ChangeJoint(points, joint, edit);
}

bool EditJoint(CdocMain& document, Entity& road, int joint, JointEdit edit) {
    if (!IsRoad(&road)) {
        return false;
    }
    std::vector<Vector3> points = RoadPoints(road);
    if (!ChangeJoint(points, joint, edit)) {
        return false;
    }
    return ApplyPoints(document, road, JointEditName(edit), points, true);
}

std::optional<RoadJoin> RoadsJoin(const Entity& first, const Entity& second, double tolerance) {
    if (!IsRoad(&first) || !IsRoad(&second) || &first == &second) {
        return std::nullopt;
    }
    const std::optional<RoadJoin> join = NearestRoadJoin(EndsOf(first), EndsOf(second));
    if (!join || !(join->gap <= tolerance)) {
        return std::nullopt;
    }
    return join;
}

bool JoinRoads(CdocMain& document, Entity& first, Entity& second, double tolerance) {
    const std::optional<RoadJoin> join = RoadsJoin(first, second, tolerance);
    if (!join || document.PositionOf(&first) < 0 || document.PositionOf(&second) < 0) {
        return false;
    }
    const std::string name = StepName("Join Roads", first);
    std::vector<std::unique_ptr<HistoryStep>> steps;
    steps.push_back(MakeEntityStateStep(
        name, first, WithPoints(first, JoinedRoad(RoadPoints(first), RoadPoints(second), *join), true)));
    steps.push_back(MakeRemovalStep(name, document, second));
    document.Apply(MakeCompositeStep(name, std::move(steps)));
    return true;
}
