#pragma once

#include "Tool.h"

// Turns an entity's control points about its pivot by the change, since the press, of the direction
// from the pivot to the mouse. Draws a guide circle around the pivot with a radius towards the mouse.
class Rotate : public Tool {
public:
    // The direction of to - from in radians, in [0, 2 pi), counter-clockwise from the x axis (y up).
    // A zero vector counts as pointing straight down.
    static double DirectionAngle(const Vector3& from, const Vector3& to);

    CursorShape GetCursor() const override;
    void Begin(ClientPoint startPoint, ClientPoint pivotPoint, const Vector3& startPosition, ToolView* view,
               Entity* entity) override;
    void DrawOverlay(OverlayCanvas& dc) override;
    void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) override;

protected:
    OverlayPen circlePen{0, 0, 255, 1};
    OverlayPen directionPen{255, 0, 255, 1};
    OverlayBrush hollowBrush{};
    double angle = 0.0;
    double startAngle = 0.0;
};
