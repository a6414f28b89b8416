#pragma once

#include "Entity.h"

// Building: an axis-aligned rectangle outline given by two opposite corners, drawn with a line width in
// pixels.
class Building : public Entity {
public:
    static const EntityClass Class;

    Building();
    const EntityClass& GetClass() const override { return Class; }
    int GetMinPoints() const override { return 2; }
    int GetMaxPoints() const override { return 2; }
    void Draw(int mode) override;
};
