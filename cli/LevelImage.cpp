#include "LevelImage.h"

#include "CdocMain.h"
#include "Entity.h"
#include "Road.h"

#include <algorithm>
#include <cmath>

ViewCamera LevelImageCamera(const CdocMain& document, const LevelImageOptions& options) {
    ViewCamera camera;
    camera.Resize(options.width, options.height);
    if (!options.fit) {
        camera.MoveBy(options.centre);
        return camera;
    }
    BoundingBox bounds;
    bool any = false;
    double widestRoad = 0.0;
    for (const auto& e : document.Entities()) {
        BoundingBox box;
        if (!e->GetBounds(box)) {
            continue;
        }
        if (&e->GetClass() == &Road::Class) {
            widestRoad = std::max(widestRoad, e->GetWidth());
        }
        if (!any) {
            bounds = box;
            any = true;
            continue;
        }
        bounds.left = std::min(bounds.left, box.left);
        bounds.right = std::max(bounds.right, box.right);
        bounds.bottom = std::min(bounds.bottom, box.bottom);
        bounds.top = std::max(bounds.top, box.top);
    }
    if (!any) {
        return camera;
    }
    const double half = widestRoad * 0.5;
    bounds.Inflate(Vector3(half, half, 0.0));
    const double w = bounds.right - bounds.left;
    const double h = bounds.top - bounds.bottom;
    const double scale = std::min(options.width / w, options.height / h);
    if (!(w >= 0.0 && h >= 0.0) || (w == 0.0 && h == 0.0) || !std::isfinite(scale) || !(scale > 0.0)) {
        return camera;
    }
    // Level units are scaled onto the projection's, which stays in pixels, so lines keep their widths.
    camera.zoom = scale;
    const Vector3 centre = bounds.Centre();
    camera.MoveBy(Vector3(centre.x * scale, centre.y * scale, 0.0));
    return camera;
}
