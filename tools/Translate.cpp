/*
 * Shifts the backup's points and pivot by one common displacement, so repeated calls during a drag
 * replace each other instead of adding up.
 */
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
    }
    Tool::Track(point, position, 0);
}
