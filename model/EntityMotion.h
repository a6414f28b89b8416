#pragma once

#include "Vector3.h"

#include <cstddef>
#include <functional>
#include <vector>

class Entity;

// One movement of a tool drag, the same for every entity of a selection: an offset, a turn or a
// scaling. A turn or a scaling acts about centre, or about each entity's own pivot (ownPivot), which
// then stays where it is; about centre, the pivots move with the points.
struct EntityMotion {
    enum class Kind { Offset, Turn, Stretch };
    Kind kind = Kind::Offset;
    Vector3 offset;
    // Radians, counter-clockwise.
    double angle = 0.0;
    double sx = 1.0;
    double sy = 1.0;
    Vector3 centre;
    bool ownPivot = false;

    // Where the motion takes p of an entity whose pivot is (was) pivot; z stays as it is.
    Vector3 Move(const Vector3& p, const Vector3& pivot) const;
};

// The control points and pivots of entities as they were, x and y only (a level has no depth, and
// no motion changes z): what a motion of them changes, and all that putting them back needs.
class PlacesBefore {
public:
    PlacesBefore() = default;
    explicit PlacesBefore(std::vector<Entity*> entities);

    const std::vector<Entity*>& Entities() const { return entities; }
    // Gives each entity for which include holds (null: all) its old places moved by motion.
    void Move(const EntityMotion& motion, const std::function<bool(const Entity&)>& include = {}) const;
    // Gives each entity for which include holds (null: all) its old places.
    void Restore(const std::function<bool(const Entity&)>& include = {}) const;
    std::size_t Bytes() const;

private:
    template <typename Visit>
    void ForEach(const std::function<bool(const Entity&)>& include, Visit visit) const;

    std::vector<Entity*> entities;
    // For each entity in turn: the pivot's x and y, then each point's.
    std::vector<double> coordinates;
};
