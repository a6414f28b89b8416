#include "Scale.h"

#include "Matrix3.h"

CursorShape Scale::GetCursor() const {
    return CursorShape::Scale;
}

void Scale::Begin(ClientPoint startPoint_, ClientPoint pivotPoint_, const Vector3& startPosition_,
                  ToolView* view_, Entity* entity_) {
    Tool::Begin(startPoint_, pivotPoint_, startPosition_, view_, entity_);
    if (entity_) {
        startOffset = startPosition - Centre();
    }
}

Scale::Factors Scale::FactorsFor(const Vector3& startOffset, const Vector3& offset, bool unlocked) {
    if (unlocked) {
        return {startOffset.x == 0.0 ? 1.0 : offset.x / startOffset.x,
                startOffset.y == 0.0 ? 1.0 : offset.y / startOffset.y};
    }
    double startLength = startOffset.Length();
    double length = offset.Length();
    // On the centre the mouse counts as one unit away, and a press on the centre scales by 1.
    if (length == 0.0) {
        length = 1.0;
    }
    if (startLength == 0.0) {
        startLength = length;
    }
    return {length / startLength, length / startLength};
}

void Scale::Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) {
    if (HasEntity()) {
        const Vector3 pv = Centre();
        const bool unlocked = (keyFlags & KeyShift) != 0;
        const auto [sx, sy] = FactorsFor(startOffset, position - pv, unlocked);
        if (unlocked) {
            statusText = FormatStatus("Scaling by %.2f,%.2f (aspect unlocked)", {sx, sy});
        } else {
            statusText = FormatStatus("Scaling by %.2f (aspect locked)", {sx});
        }
        // Structured bindings are captured by copy: clang 14 cannot capture them by reference.
        RecomputePoints(
            [&pv, sx = sx, sy = sy](const Vector3& p) { return ScaleVector(p - pv, sx, sy) + pv; });
    }
    Tool::Track(point, position, 0);
}
