/*
 * Resizes an entity about its pivot by measuring each mouse position against the press offset that
 * Begin stores, starting again from the backup each time so that repeated calls do not compound.
 */
#include "Scale.h"

#include "Matrix3.h"

CursorShape Scale::GetCursor() const {
    return CursorShape::Scale;
}

void Scale::Begin(ClientPoint startPoint_, ClientPoint pivotPoint_, const Vector3& startPosition_,
                  ToolView* view_, Entity* entity_) {
    Tool::Begin(startPoint_, pivotPoint_, startPosition_, view_, entity_);
    // Runs after the base call, which sets the startPosition read here.
    if (entity_) {
        startOffset = startPosition - entity_->GetPivot();
    }
}

void Scale::Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) {
    if (HasEntity()) {
        const Vector3 pv = backup->GetPivot();
        double startLength = startOffset.Length();
        double length = (position - pv).Length();
        // On the pivot the mouse counts as one unit away, and a press on the pivot scales by 1.
        if (length == 0.0) {
            length = 1.0;
        }
        if (startLength == 0.0) {
            startLength = length;
        }
        double sx = 0.0;
        double sy = 0.0;
        if (keyFlags & KeyShift) {
            const Vector3 c = position - pv;
            // With a press offset of (4, 3), a mouse offset of (-8, 3) gives factors -2 and 1, so
            // crossing the pivot mirrors that axis.
            sx = startOffset.x == 0.0 ? 1.0 : c.x / startOffset.x;
            sy = startOffset.y == 0.0 ? 1.0 : c.y / startOffset.y;
            statusText = FormatStatus("Scaling by %.2f,%.2f (aspect unlocked)", {sx, sy});
        } else {
            // A press 5 units away and a mouse now 10 units away give 2.
            sx = sy = length / startLength;
            statusText = FormatStatus("Scaling by %.2f (aspect locked)", {sx});
        }
        RecomputePoints([&](const Vector3& p) { return ScaleVector(p - pv, sx, sy) + pv; });
    }
    Tool::Track(point, position, 0);
}
