#pragma once

#include "Tool.h"

// Moves a whole entity, its control points and its pivot, by the mouse's displacement since the press.
class Translate : public Tool {
public:
    CursorShape GetCursor() const override;
    void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) override;
    // Every control point.
    std::vector<DragPoint> DraggedPoints() const override;
};
