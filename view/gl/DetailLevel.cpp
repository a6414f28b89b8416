#include "DetailLevel.h"

#include "Road.h"
#include "RoadMesh.h"

#include <cmath>

bool FitsInPixel(const GeometryReach& reach, double unitsPerPixelX, double unitsPerPixelY) {
    return reach.draws && reach.bounded && reach.bounds.right - reach.bounds.left < unitsPerPixelX &&
           reach.bounds.top - reach.bounds.bottom < unitsPerPixelY;
}

bool IsHairlineRoad(const Entity& entity, double unitsPerPixel) {
    return &entity.GetClass() == &Road::Class && entity.GetPointCount() >= 4 &&
           std::abs(entity.GetWidth()) < unitsPerPixel;
}

void BuildRoadCentreLine(const Entity& road, EntityGeometry& out) {
    out = EntityGeometry();
    // A strip of no width lies on the centre: both vertices of each pair are the curve's sample.
    const std::vector<RoadStripVertex> strip = BuildRoadStrip(road.Points(), 0.0, 0.0);
    GeometryPart part;
    part.type = GeometryPart::Lines;
    part.width = 1.0f;
    part.pickWidth = 1.0f;
    const Vector3 colour = road.GetColour();
    part.colour[0] = static_cast<float>(colour.x);
    part.colour[1] = static_cast<float>(colour.y);
    part.colour[2] = static_cast<float>(colour.z);
    bool finite = true;
    for (std::size_t i = 0; i + 2 < strip.size(); i += 2) {
        for (const RoadStripVertex* v : {&strip[i], &strip[i + 2]}) {
            out.xy.push_back(static_cast<float>(v->x));
            out.xy.push_back(static_cast<float>(v->y));
            finite = finite && std::isfinite(v->x) && std::isfinite(v->y);
            if (out.hasBounds) {
                out.bounds.left = std::min(out.bounds.left, v->x);
                out.bounds.right = std::max(out.bounds.right, v->x);
                out.bounds.bottom = std::min(out.bounds.bottom, v->y);
                out.bounds.top = std::max(out.bounds.top, v->y);
            } else {
                out.bounds.Set(v->x, v->y, v->x, v->y);
                out.hasBounds = true;
            }
        }
    }
    part.count = static_cast<std::uint32_t>(out.xy.size() / 2);
    if (part.count > 0) {
        out.parts.push_back(part);
    }
    out.hasBounds = out.hasBounds && finite;
    out.halfWidth = 0.5f;
}
