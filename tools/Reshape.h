#pragma once

#include "Tool.h"

// Moves the control point nearest to the press by the mouse's displacement, then recentres the pivot
// unless Shift is held.
class Reshape : public Tool {
public:
    CursorShape GetCursor() const override;
    void Begin(ClientPoint startPoint, ClientPoint pivotPoint, const Vector3& startPosition, ToolView* view,
               Entity* entity) override;
    void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) override;
    // The point being moved.
    std::vector<DragPoint> DraggedPoints() const override;
    // Near a control point: within 2 pixels of one in x and in y.
    bool CanUseOn(const Entity& entity, ClientPoint point, const Vector3& position,
                  double zoom) const override;

protected:
    // The point being moved; -1 while there is none (before Begin, or an entity without points).
    int pointIndex = -1;
};
