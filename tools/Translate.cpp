#include "Translate.h"

CursorShape Translate::GetCursor() const {
    return CursorShape::SizeAll;
}

void Translate::Track(ClientPoint point, const Vector3& position, KeyFlags) {
    if (HasEntity()) {
        const Vector3 d = position - startPosition;
        statusText = FormatStatus("Translating by %.2f,%.2f", {d.x, d.y});
        RecomputePoints([&](const Vector3& p) { return p + d; });
        entity->SetPivot(backup->GetPivot() + d);
        if (pinned && pinned->index >= 0 && pinned->index < entity->GetPointCount()) {
            entity->ReplacePoint(pinned->position, pinned->index);
        }
    }
    Tool::Track(point, position, 0);
}

std::vector<Tool::DragPoint> Translate::DraggedPoints() const {
    std::vector<DragPoint> points;
    if (HasEntity()) {
        for (int i = 0; i < backup->GetPointCount(); ++i) {
            points.push_back({i, backup->GetPoint(i)});
        }
    }
    return points;
}
