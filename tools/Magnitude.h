#pragma once

#include "Tool.h"

// Changes an entity's width by the mouse's vertical displacement, one unit of width per level unit.
class Magnitude : public Tool {
public:
    CursorShape GetCursor() const override;
    void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) override;
    // Only entities with a width of their own (roads).
    bool CanUseOn(const Entity& entity, ClientPoint point, const Vector3& position,
                  double zoom) const override;
};
