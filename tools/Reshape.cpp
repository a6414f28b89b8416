#include "Reshape.h"

#include "BoundingBox.h"

CursorShape Reshape::GetCursor() const {
    return CursorShape::SizeAll;
}

void Reshape::Begin(ClientPoint startPoint_, ClientPoint pivotPoint_, const Vector3& startPosition_,
                    ToolView* view_, Entity* entity_) {
    Tool::Begin(startPoint_, pivotPoint_, startPosition_, view_, entity_);
    if (!entity_) {
        return;
    }
    pointIndex = -1;
    double best = 0.0;
    // Only a strictly nearer point replaces the best, so the lowest index wins a tie.
    for (int i = 0; i < backup->GetPointCount(); ++i) {
        const double distance = (backup->GetPoint(i) - startPosition).Length();
        if (pointIndex < 0 || distance < best) {
            pointIndex = i;
            best = distance;
        }
    }
}

void Reshape::Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) {
    // The index must be tested against both lists: -1 would address the last point, and a road
    // trims points that do not complete a segment when its pivot is recalculated.
    if (HasEntity() && pointIndex >= 0 && pointIndex < backup->GetPointCount() &&
        pointIndex < entity->GetPointCount()) {
        const Vector3 d = position - startPosition;
        const bool pin = pinned && pinned->index == pointIndex;
        entity->SetPoint(pin ? pinned->position : backup->GetPoint(pointIndex) + d, pointIndex);
        statusText = FormatStatus("Translating control point %i by %.2f,%.2f",
                                  {static_cast<double>(pointIndex + 1), d.x, d.y});
        if (keyFlags & KeyShift) {
            statusText += " (preserving control point)";
        } else {
            entity->RecalculatePivot();
        }
    }
    Tool::Track(point, position, 0);
}

std::vector<Tool::DragPoint> Reshape::DraggedPoints() const {
    if (!HasEntity() || pointIndex < 0 || pointIndex >= backup->GetPointCount()) {
        return {};
    }
    return {{pointIndex, backup->GetPoint(pointIndex)}};
}

bool Reshape::CanUseOn(const Entity& target, ClientPoint, const Vector3& position, double zoom) const {
    const double t = 2.0 / zoom;
    for (int i = 0; i < target.GetPointCount(); ++i) {
        const Vector3 p = target.GetPoint(i);
        BoundingBox near(p, p);
        near.Inflate({t, t, 0.0});
        if (near.Contains(position)) {
            return true;
        }
    }
    return false;
}
