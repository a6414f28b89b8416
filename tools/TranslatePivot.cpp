#include "TranslatePivot.h"

#include "BoundingBox.h"

CursorShape TranslatePivot::GetCursor() const {
    return CursorShape::SizeAll;
}

void TranslatePivot::Track(ClientPoint point, const Vector3& position, KeyFlags) {
    if (HasEntity()) {
        const Vector3 d = position - startPosition;
        statusText = FormatStatus("Translating pivot point by %.2f,%.2f", {d.x, d.y});
        entity->SetPivot(pinned && pinned->index == kPivot ? pinned->position : backup->GetPivot() + d);
    }
    Tool::Track(point, position, 0);
}

std::vector<Tool::DragPoint> TranslatePivot::DraggedPoints() const {
    if (!HasEntity()) {
        return {};
    }
    return {{kPivot, backup->GetPivot()}};
}

bool TranslatePivot::CanUseOn(const Entity& target, ClientPoint, const Vector3& position, double zoom) const {
    const Vector3 pivot = target.GetPivot();
    // Dividing by zoom turns pixels into level units: 5 units at zoom 2, 20 at zoom 0.5.
    const double t = 10.0 / zoom;
    BoundingBox near(pivot, pivot);
    near.Inflate({t, t, 0.0});
    return near.Contains(position);
}
