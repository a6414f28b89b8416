/*
 * Works out the width afresh from the backup at each movement, then hands the movement on to
 * Tool::Track.
 */
#include "Magnitude.h"

CursorShape Magnitude::GetCursor() const {
    return CursorShape::SizeNS;
}

void Magnitude::Track(ClientPoint point, const Vector3& position, KeyFlags) {
    if (HasEntity()) {
        const Vector3 d = position - startPosition;
        // From a backup width of 6, displacements of 2 and then 1 give 8 and then 7, not 9.
        entity->SetWidth(backup->GetWidth() + d.y);
        statusText = FormatStatus("Changing width by %.2f", {d.y});
    }
    Tool::Track(point, position, 0);
}

bool Magnitude::CanUseOn(const Entity& target, ClientPoint, const Vector3&, double) const {
    return target.HasWidth();
}
