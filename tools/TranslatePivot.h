#pragma once

#include "Tool.h"

// Moves only an entity's pivot, the centre of rotation and scaling, by the mouse's displacement.
class TranslatePivot : public Tool {
public:
    CursorShape GetCursor() const override;
    void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) override;
    // The pivot.
    std::vector<DragPoint> DraggedPoints() const override;
    // Near the pivot: within 10 pixels of it in x and in y.
    bool CanUseOn(const Entity& entity, ClientPoint point, const Vector3& position,
                  double zoom) const override;
};
