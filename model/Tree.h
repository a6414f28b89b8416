#pragma once

#include "Entity.h"

class GLUquadric;

// A circle given by its centre (point 0) and a point on its rim (point 1), drawn as a GLU outline
// cylinder with one slice per level unit of radius.
class Tree : public Entity {
public:
    static const EntityClass Class;

    Tree();
    ~Tree() override;
    const EntityClass& GetClass() const override { return Class; }
    int GetMinPoints() const override { return 2; }
    int GetMaxPoints() const override { return 2; }
    void Draw(int mode) override;
    bool GetBounds(BoundingBox& out) const override;

    // The slice count for a radius: the radius truncated, bounded so that no radius asks for more
    // sides than a screen can show.
    static int SliceCount(double radius);

private:
    GLUquadric* quadric;
};
