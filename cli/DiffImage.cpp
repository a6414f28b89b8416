#include "DiffImage.h"

#include "DrawnColour.h"
#include "Entity.h"
#include "OutlineDrawing.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

const std::uint32_t kRemoved = PackedColour(Vector3(1.0, 0.0, 0.0));
const std::uint32_t kAdded = PackedColour(Vector3(0.0, 1.0, 0.0));
const std::uint32_t kChanged = PackedColour(Vector3(1.0, 1.0, 0.0));
const std::uint32_t kOldShape = PackedColour(Vector3(0.5, 0.5, 0.25));

void Grow(BoundingBox& area, bool& any, const Entity& e) {
    for (const Vector3& p : OutlineOf(e).points) {
        // any carries over between calls for the same area, so only the very first point replaces
        // the box and later ones widen it.
        if (!any) {
            area.Set(p.x, p.y, p.x, p.y);
            any = true;
        }
        area.left = std::min(area.left, p.x);
        area.right = std::max(area.right, p.x);
        area.bottom = std::min(area.bottom, p.y);
        area.top = std::max(area.top, p.y);
    }
}

} // namespace

LevelImageOptions DiffImageOptions(const std::vector<EntityDifference>& differences,
                                   LevelImageOptions options) {
    options.fit = true;
    options.grid = false;
    BoundingBox area;
    bool any = false;
    for (const EntityDifference& d : differences) {
        if (d.oldEntity && d.kind != EntityDifference::Moved) {
            Grow(area, any, *d.oldEntity);
        }
        if (d.newEntity) {
            Grow(area, any, *d.newEntity);
        }
    }
    if (any) {
        const double margin = std::max(10.0, 0.1 * std::max(area.right - area.left, area.top - area.bottom));
        area.Inflate(Vector3(margin, margin, 0.0));
        options.area = area;
    }
    // The outlines in the order they are drawn: the thin old shapes first, under every other mark
    // (runs of one line width draw fastest).
    struct Mark {
        const Entity* entity;
        float width;
        std::uint32_t colour;
    };
    auto marks = std::make_shared<std::vector<Mark>>();
    for (const EntityDifference& d : differences) {
        if (d.kind == EntityDifference::Changed) {
            marks->push_back({d.oldEntity, 1.0f, kOldShape});
        }
    }
    for (const EntityDifference& d : differences) {
        switch (d.kind) {
        case EntityDifference::Removed:
            marks->push_back({d.oldEntity, 3.0f, kRemoved});
            break;
        case EntityDifference::Added:
            marks->push_back({d.newEntity, 3.0f, kAdded});
            break;
        case EntityDifference::Changed:
            marks->push_back({d.newEntity, 3.0f, kChanged});
            break;
        case EntityDifference::Moved:
            break;
        }
    }
    marks->shrink_to_fit();
    options.overlay = [marks](const RenderFrame& frame, const DrawnView& view) {
        OutlineDrawing outlines(frame, view);
        for (const Mark& mark : *marks) {
            outlines.Add(*mark.entity, mark.width, mark.colour);
        }
        outlines.Finish();
    };
    return options;
}
