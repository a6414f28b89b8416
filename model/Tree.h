#pragma once

#include "Entity.h"

#include <cstdint>
#include <memory>
#include <vector>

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

    // What drawing a tree stores in the model: its width becomes its radius, as Draw sets it. This is
    // the one place that does so for drawing without Draw: views and pictures call FollowRadii before
    // they draw, so that what a save writes does not depend on what was in view, and the frames
    // themselves change nothing. Other kinds, and trees without two points, are left alone. Returns
    // whether the width changed.
    static bool FollowRadius(Entity& entity);
    // FollowRadius for every entity changed since the revision seen (see Entity::AnyRevision); seen
    // then becomes the latest revision.
    static void FollowRadii(const std::vector<std::unique_ptr<Entity>>& entities, std::uint64_t& seen);

private:
    GLUquadric* quadric;
};
