#include "LevelExtent.h"

#include "CdocMain.h"
#include "Entity.h"
#include "Road.h"

#include <algorithm>
#include <cmath>

bool EntityExtent(const Entity& entity, BoundingBox& out) {
    BoundingBox box;
    if (!entity.GetBounds(box)) {
        return false;
    }
    if (&entity.GetClass() == &Road::Class) {
        // A negative width draws the same strip with its sides exchanged.
        const double half = std::abs(entity.GetWidth()) * 0.5;
        box.Inflate(Vector3(half, half, 0.0));
    }
    if (!std::isfinite(box.left) || !std::isfinite(box.right) || !std::isfinite(box.bottom) ||
        !std::isfinite(box.top)) {
        return false;
    }
    out = box;
    return true;
}

bool LevelExtent(const CdocMain& document, BoundingBox& out) {
    bool any = false;
    for (const auto& entity : document.Entities()) {
        BoundingBox box;
        if (!EntityExtent(*entity, box)) {
            continue;
        }
        if (!any) {
            out = box;
            any = true;
            continue;
        }
        out.left = std::min(out.left, box.left);
        out.right = std::max(out.right, box.right);
        out.bottom = std::min(out.bottom, box.bottom);
        out.top = std::max(out.top, box.top);
    }
    return any;
}
