#include "LevelExtent.h"

#include "CdocMain.h"
#include "Entity.h"
#include "EntitySelection.h"
#include "Road.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

bool EntityExtent(const Entity& entity, BoundingBox& out) {
    BoundingBox box;
    if (!entity.GetBounds(box)) {
        return false;
    }
    if (&entity.GetClass() == &Road::Class) {
        // A negative width draws the same strip with its sides exchanged.
        const double half = std::abs(entity.GetWidth()) * 0.5;
        // A road of width 50 or -50 grows by 25 in x and y.
        box.Inflate(Vector3(half, half, 0.0));
    }
    if (!std::isfinite(box.left) || !std::isfinite(box.right) || !std::isfinite(box.bottom) ||
        !std::isfinite(box.top)) {
        return false;
    }
    out = box;
    return true;
}

bool OutsideDrawableRange(const Entity& entity) {
    BoundingBox box;
    if (!EntityExtent(entity, box)) {
        return false;
    }
    const double size = std::max({-box.left, box.right, -box.bottom, box.top});
    return !(size < std::numeric_limits<float>::max() * 0.5);
}

namespace {

// A large level is measured on several threads, this many entities or more each.
constexpr std::size_t kEntitiesPerThread = 65536;

struct Extent {
    bool any = false;
    BoundingBox box;

    void Add(const BoundingBox& other) {
        if (!any) {
            box = other;
            any = true;
            return;
        }
        box.Include(other);
    }
};

} // namespace

bool LevelExtent(const CdocMain& document, BoundingBox& out) {
    const auto& entities = document.Entities();
    const std::size_t count = entities.size();
    ThreadPool& pool = ThreadPool::Shared();
    const std::size_t parts = pool.Parts(count, kEntitiesPerThread);
    std::vector<Extent> extents(parts);
    pool.ForEach(parts, [&](std::size_t part) {
        for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i) {
            BoundingBox box;
            if (EntityExtent(*entities[i], box)) {
                extents[part].Add(box);
            }
        }
    });
    Extent all;
    for (const Extent& part : extents) {
        if (part.any) {
            all.Add(part.box);
        }
    }
    if (all.any) {
        out = all.box;
    }
    return all.any;
}

bool SelectionExtent(const CdocMain& document, const EntitySelection& selection, BoundingBox& out) {
    Extent all;
    selection.ForEach([&](int position) {
        BoundingBox box;
        if (const Entity* entity = document.GetEntityAt(position); entity && EntityExtent(*entity, box)) {
            all.Add(box);
        }
    });
    if (all.any) {
        out = all.box;
    }
    return all.any;
}

std::vector<Entity*> EntitiesInBox(const CdocMain& document, const BoundingBox& area, bool crossing) {
    std::vector<Entity*> found;
    for (const auto& entity : document.Entities()) {
        BoundingBox box;
        if (!EntityExtent(*entity, box)) {
            continue;
        }
        const bool inside = crossing ? box.left <= area.right && area.left <= box.right &&
                                           box.bottom <= area.top && area.bottom <= box.top
                                     : area.left <= box.left && box.right <= area.right &&
                                           area.bottom <= box.bottom && box.top <= area.top;
        if (inside) {
            found.push_back(entity.get());
        }
    }
    return found;
}
