#pragma once

#include "Entity.h"

// A filled ground polygon, optionally textured in level space.
class KVPolygon : public Entity {
public:
    static const EntityClass Class;

    KVPolygon();
    const EntityClass& GetClass() const override { return Class; }
    int GetMinPoints() const override { return 3; }
    int GetMaxPoints() const override { return -1; }
    void Draw(int mode) override;
};
