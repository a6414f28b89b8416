#pragma once

#include "Entity.h"

// Sign: a line between its two points, drawn with a line width in pixels.
class Sign : public Entity {
public:
    static const EntityClass Class;

    Sign();
    const EntityClass& GetClass() const override { return Class; }
    int GetMinPoints() const override { return 2; }
    int GetMaxPoints() const override { return 2; }
    void Draw(int mode) override;
};
