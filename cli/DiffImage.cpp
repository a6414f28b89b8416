#include "DiffImage.h"

#include "DrawnColour.h"
#include "Entity.h"
#include "OutlineDrawing.h"

#include <algorithm>

namespace {

const std::uint32_t kRemoved = PackedColour(Vector3(1.0, 0.0, 0.0));
const std::uint32_t kAdded = PackedColour(Vector3(0.0, 1.0, 0.0));
const std::uint32_t kChanged = PackedColour(Vector3(1.0, 1.0, 0.0));
const std::uint32_t kOldShape = PackedColour(Vector3(0.5, 0.5, 0.25));

void Grow(BoundingBox& area, bool& any, const Entity& e) {
    for (const Vector3& p : OutlineOf(e).points) {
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
    options.overlay = [&differences](const RenderFrame& frame, const DrawnView& view) {
        OutlineDrawing outlines(frame, view);
        // The thin old shapes first, under every other mark: runs of one line width draw fastest.
        for (const EntityDifference& d : differences) {
            if (d.kind == EntityDifference::Changed) {
                outlines.Add(*d.oldEntity, 1.0f, kOldShape);
            }
        }
        for (const EntityDifference& d : differences) {
            switch (d.kind) {
            case EntityDifference::Removed:
                outlines.Add(*d.oldEntity, 3.0f, kRemoved);
                break;
            case EntityDifference::Added:
                outlines.Add(*d.newEntity, 3.0f, kAdded);
                break;
            case EntityDifference::Changed:
                outlines.Add(*d.newEntity, 3.0f, kChanged);
                break;
            case EntityDifference::Moved:
                break;
            }
        }
        outlines.Finish();
    };
    return options;
}
