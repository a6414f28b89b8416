#include "EntityMotion.h"

#include "Entity.h"
#include "Matrix3.h"

Vector3 EntityMotion::Move(const Vector3& p, const Vector3& pivot) const {
    Vector3 moved;
    const Vector3 about = ownPivot ? pivot : centre;
    switch (kind) {
    case Kind::Offset:
        moved = p + offset;
        break;
    case Kind::Turn:
        moved = RotateVector(p - about, angle) + about;
        break;
    case Kind::Stretch:
        moved = ScaleVector(p - about, sx, sy) + about;
        break;
    }
    moved.z = p.z;
    return moved;
}

PlacesBefore::PlacesBefore(std::vector<Entity*> entities_) : entities(std::move(entities_)) {
    std::size_t count = 0;
    for (const Entity* entity : entities) {
        count += 2 + 2 * entity->Points().size();
    }
    coordinates.reserve(count);
    for (const Entity* entity : entities) {
        const Vector3 pivot = entity->GetPivot();
        coordinates.push_back(pivot.x);
        coordinates.push_back(pivot.y);
        for (const Vector3& p : entity->Points()) {
            coordinates.push_back(p.x);
            coordinates.push_back(p.y);
        }
    }
}

template <typename Visit>
void PlacesBefore::ForEach(const std::function<bool(const Entity&)>& include, Visit visit) const {
    const double* at = coordinates.data();
    for (Entity* entity : entities) {
        // The points the entity had then: no motion changes how many there are.
        const int count = entity->GetPointCount();
        if (!include || include(*entity)) {
            visit(*entity, at, count);
        }
        at += 2 + 2 * static_cast<std::size_t>(count);
    }
}

void PlacesBefore::Move(const EntityMotion& motion, const std::function<bool(const Entity&)>& include) const {
    ForEach(include, [&](Entity& entity, const double* at, int count) {
        const Vector3 now = entity.GetPivot();
        const Vector3 pivot{at[0], at[1], now.z};
        for (int i = 0; i < count; ++i) {
            const Vector3 p = entity.GetPoint(i);
            entity.ReplacePoint(motion.Move({at[2 + 2 * i], at[3 + 2 * i], p.z}, pivot), i);
        }
        // Turned or scaled about its own pivot, an entity keeps it.
        const bool keepsPivot = motion.ownPivot && motion.kind != EntityMotion::Kind::Offset;
        entity.SetPivot(keepsPivot ? pivot : motion.Move(pivot, pivot));
    });
}

void PlacesBefore::Restore(const std::function<bool(const Entity&)>& include) const {
    ForEach(include, [&](Entity& entity, const double* at, int count) {
        for (int i = 0; i < count; ++i) {
            const Vector3 p = entity.GetPoint(i);
            entity.ReplacePoint({at[2 + 2 * i], at[3 + 2 * i], p.z}, i);
        }
        entity.SetPivot({at[0], at[1], entity.GetPivot().z});
    });
}

std::size_t PlacesBefore::Bytes() const {
    return sizeof(*this) + entities.capacity() * sizeof(Entity*) + coordinates.capacity() * sizeof(double);
}
