#include "EditCurve.h"

#include "Road.h"
#include "RoadJoints.h"
#include "StatusText.h"

#include <string>
#include <vector>

namespace {

// "12", "-3", "2.5": the number with two decimals, without trailing zeros.
std::string Short(double value) {
    std::string text = FormatStatus("%.2f", {value});
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text == "-0" ? "0" : text;
}

std::string By(const Vector3& d) {
    return "(" + Short(d.x) + ", " + Short(d.y) + ")";
}

std::vector<Vector3> PointsOf(const Entity& entity) {
    std::vector<Vector3> points;
    points.reserve(static_cast<std::size_t>(entity.GetPointCount()));
    for (int i = 0; i < entity.GetPointCount(); ++i) {
        points.push_back(entity.GetPoint(i));
    }
    return points;
}

} // namespace

bool EditCurve::IsRoad() const {
    return HasEntity() && &backup->GetClass() == &Road::Class;
}

void EditCurve::Begin(ClientPoint startPoint_, ClientPoint pivotPoint_, const Vector3& startPosition_,
                      ToolView* view_, Entity* entity_) {
    Reshape::Begin(startPoint_, pivotPoint_, startPosition_, view_, entity_);
    if (!IsRoad() || pointIndex < 0) {
        return;
    }
    // A handle lying on its joint would otherwise win the tie by its lower index.
    const int r = pointIndex % 3;
    const int joint = r == 1 ? pointIndex - 1 : r == 2 ? pointIndex + 1 : pointIndex;
    if (joint < backup->GetPointCount() && (backup->GetPoint(joint) - startPosition).Length() ==
                                               (backup->GetPoint(pointIndex) - startPosition).Length()) {
        pointIndex = joint;
    }
}

void EditCurve::Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) {
    const int count = HasEntity() ? backup->GetPointCount() : 0;
    if (!IsRoad() || pointIndex < 0 || pointIndex >= count || entity->GetPointCount() != count) {
        Reshape::Track(point, position, keyFlags);
        return;
    }
    const Vector3 d = position - startPosition;
    const std::vector<Vector3> before = PointsOf(*backup);
    std::vector<Vector3> points = before;
    const int i = pointIndex;
    points[i] = pinned && pinned->index == i ? pinned->position : before[i] + d;
    if (i % 3 == 0) {
        // The handles keep their offsets from the joint, also when a snap pins it.
        const Vector3 moved = points[i] - before[i];
        for (const int handle : {i - 1, i + 1}) {
            if (handle >= 0 && handle < count) {
                points[handle] = before[handle] + moved;
            }
        }
        const bool end = i == 0 || i == count - 1;
        statusText = (end ? "Road end moved by " : "Joint moved by ") + By(moved);
    } else {
        const int joint = i % 3 == 1 ? i - 1 : i + 1;
        const int other = i % 3 == 1 ? i - 2 : i + 2;
        if (!IsInnerJoint(before, joint)) {
            statusText = "Handle moved by " + By(d);
        } else if (!IsSmoothJoint(before, joint)) {
            statusText = "Handle moved, corner kept";
        } else if (keyFlags & KeyAlt) {
            statusText = "Handle moved, joint broken";
        } else {
            points[other] = OppositeHandle(before[joint], points[i], before[other]);
            statusText = "Handle turned, joint kept smooth";
        }
    }
    for (int k = 0; k < count; ++k) {
        if (points[k] != entity->GetPoint(k)) {
            entity->SetPoint(points[k], k);
        }
    }
    if (!(keyFlags & KeyShift)) {
        entity->RecalculatePivot();
    }
    Tool::Track(point, position, 0);
}

bool EditCurve::JoinSmoothly(const Vector3& otherDirection) {
    if (!IsRoad() || entity->GetPointCount() < 4) {
        return false;
    }
    const int last = entity->GetPointCount() - 1;
    if (pointIndex != 0 && pointIndex != last) {
        return false;
    }
    const int handle = pointIndex == 0 ? 1 : last - 1;
    const Vector3 end = entity->GetPoint(pointIndex);
    const Vector3 turned = OppositeHandle(end, otherDirection, entity->GetPoint(handle));
    if (turned == entity->GetPoint(handle)) {
        return false;
    }
    entity->SetPoint(turned, handle);
    entity->RecalculatePivot();
    statusText = "Road end joined smoothly";
    return true;
}
