#include "CheckedEntity.h"

#include "Building.h"
#include "Entity.h"
#include "KVPolygon.h"
#include "ParallelFor.h"
#include "Road.h"
#include "Sign.h"
#include "TextureBinding.h"
#include "Tree.h"

#include <cmath>

bool CheckedEntity::Bounds(BoundingBox& out) const {
    if (points.empty()) {
        return false;
    }
    for (const Vector3& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            return false;
        }
    }
    if (shape == EntityShape::Tree && points.size() == 2) {
        const double r = (points[1] - points[0]).Length();
        out.Set(points[0].x - r, points[0].y - r, points[0].x + r, points[0].y + r);
        return std::isfinite(r);
    }
    out.Set(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const Vector3& p : points) {
        out.Include(BoundingBox(p, p));
    }
    return true;
}

CheckedEntity SnapshotEntity(const Entity& entity, std::uint64_t key) {
    CheckedEntity e;
    e.key = key;
    const EntityClass* kind = &entity.GetClass();
    e.shape = kind == &Road::Class        ? EntityShape::Road
              : kind == &Building::Class  ? EntityShape::Building
              : kind == &KVPolygon::Class ? EntityShape::Polygon
              : kind == &Sign::Class      ? EntityShape::Sign
              : kind == &Tree::Class      ? EntityShape::Tree
                                          : EntityShape::Other;
    e.name = entity.GetName();
    const std::vector<Vector3>& points = entity.Points();
    std::size_t count = points.size();
    if (e.shape == EntityShape::Road && count >= 1) {
        count -= (count - 1) % 3;
    }
    e.points.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(count));
    e.width = entity.GetWidth();
    if (const TextureBinding* binding = entity.GetTexture(); binding && !binding->texture) {
        e.missingTexture = binding->missingWord;
    }
    return e;
}

std::vector<CheckedEntity> SnapshotAll(const std::vector<std::unique_ptr<Entity>>& entities, bool byAddress) {
    std::vector<CheckedEntity> snapshot;
    SnapshotRange(entities, 0, entities.size(), byAddress, snapshot);
    return snapshot;
}

void SnapshotRange(const std::vector<std::unique_ptr<Entity>>& entities, std::size_t begin, std::size_t end,
                   bool byAddress, std::vector<CheckedEntity>& out) {
    const std::size_t first = out.size();
    out.resize(first + (end - begin));
    ParallelFor(end - begin, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Entity& e = *entities[begin + i];
            out[first + i] = SnapshotEntity(e, byAddress ? reinterpret_cast<std::uintptr_t>(&e) : begin + i);
        }
    });
}
