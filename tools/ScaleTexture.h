#pragma once

#include "Tool.h"

// Changes the scale of an entity's texture by the mouse's horizontal displacement, 0.004 per level unit.
class ScaleTexture : public Tool {
public:
    CursorShape GetCursor() const override;
    void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) override;
    // Only entities with a texture binding, enabled or not.
    bool CanUseOn(const Entity& entity, ClientPoint point, const Vector3& position,
                  double zoom) const override;
};
