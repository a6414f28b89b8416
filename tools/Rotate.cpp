#include "Rotate.h"

#include "Matrix3.h"

#include <cmath>
#include <numbers>

namespace {
constexpr int kGuideRadius = 100;
constexpr double kDegreesPerRadian = 57.29577951308232;
} // namespace

// Gives radians from 0 to 2π. atan covers only the right half-plane, so a negative x adds π: (-1,
// -1) gives π/4 + π = 5π/4, while (1, -1) gives -π/4 + 2π = 7π/4. Coincident points give 3π/2.
double Rotate::DirectionAngle(const Vector3& from, const Vector3& to) {
    const Vector3 d = to - from;
    if (d.x == 0.0) {
        return d.y > 0.0 ? std::numbers::pi / 2.0 : 3.0 * std::numbers::pi / 2.0;
    }
    if (d.y == 0.0) {
        return d.x < 0.0 ? std::numbers::pi : 0.0;
    }
    const double t = std::atan(d.y / d.x);
    if (d.x < 0.0) {
        return t + std::numbers::pi;
    }
    return t < 0.0 ? t + 2.0 * std::numbers::pi : t;
}

CursorShape Rotate::GetCursor() const {
    return CursorShape::Rotate;
}

void Rotate::Begin(ClientPoint startPoint_, ClientPoint pivotPoint_, const Vector3& startPosition_,
                   ToolView* view_, Entity* entity_) {
    Tool::Begin(startPoint_, pivotPoint_, startPosition_, view_, entity_);
    if (entity_) {
        startAngle = DirectionAngle(Centre(), startPosition);
        // Until the first movement the guide points at the press position rather than the level's origin.
        currentPosition = startPosition;
    }
}

void Rotate::DrawOverlay(OverlayCanvas& dc) {
    if (!HasEntity()) {
        return;
    }
    const OverlayPen oldPen = dc.SelectPen(circlePen);
    const OverlayBrush oldBrush = dc.SelectBrush(hollowBrush);
    dc.Ellipse(pivotPoint.x - kGuideRadius, pivotPoint.y - kGuideRadius, pivotPoint.x + kGuideRadius,
               pivotPoint.y + kGuideRadius);
    dc.SelectPen(directionPen);
    dc.MoveTo(pivotPoint.x, pivotPoint.y);
    // Level y points up and client y down, hence the turn by minus the direction.
    const double theta = DirectionAngle(Centre(), currentPosition);
    const Vector3 v = RotateVector({kGuideRadius, 0.0, 0.0}, -theta);
    dc.LineTo(pivotPoint.x + static_cast<int>(v.x), pivotPoint.y + static_cast<int>(v.y));
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

void Rotate::Track(ClientPoint point, const Vector3& position, KeyFlags) {
    if (HasEntity()) {
        const Vector3 pv = Centre();
        angle = DirectionAngle(pv, position) - startAngle;
        RecomputePoints([&](const Vector3& p) { return RotateVector(p - pv, angle) + pv; });
        const double counterClockwise = angle < 0.0 ? angle + 2.0 * std::numbers::pi : angle;
        statusText = FormatStatus("Rotating by %.2f degrees", {counterClockwise * kDegreesPerRadian});
    }
    Tool::Track(point, position, 0);
}
