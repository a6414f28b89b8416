#include "DetailLevel.h"

#include "DrawnColour.h"
#include "Road.h"
#include "RoadMesh.h"

#include <algorithm>
#include <cmath>

DrawClass Classify(const GeometryReach& reach, const Entity& entity, const DetailScale& scale) {
    if (!scale.reduce) {
        return DrawClass::Full;
    }
    if (FitsInPixel(reach, scale.unitsX, scale.unitsY)) {
        return DrawClass::Pixel;
    }
    return reach.road && IsHairlineRoad(entity, scale.hairline) ? DrawClass::Hairline : DrawClass::Full;
}

bool FitsInPixel(const GeometryReach& reach, double unitsPerPixelX, double unitsPerPixelY) {
    // An unbounded reach has no usable extent, so it never fits; nor does an extent of exactly one
    // pixel.
    return reach.draws && reach.bounded && reach.bounds.right - reach.bounds.left < unitsPerPixelX &&
           reach.bounds.top - reach.bounds.bottom < unitsPerPixelY;
}

bool IsHairlineRoad(const Entity& entity, double unitsPerPixel) {
    return &entity.GetClass() == &Road::Class && entity.GetPointCount() >= 4 &&
           std::abs(entity.GetWidth()) < unitsPerPixel;
}

void BuildRoadCentreLine(const Entity& road, double unitsPerPixel, EntityGeometry& out) {
    out.xy.clear();
    out.st.clear();
    out.parts.clear();
    out.hasBounds = false;
    out.known = true;
    out.halfWidth = 0.5f;
    const std::vector<Vector3>& points = road.Points();
    const std::size_t segments = points.size() >= 4 ? (points.size() - 1) / 3 : 0;
    bool finite = true;
    const auto vertex = [&](double x, double y) {
        out.xy.push_back(static_cast<float>(x));
        out.xy.push_back(static_cast<float>(y));
        finite = finite && std::isfinite(x) && std::isfinite(y);
        if (out.hasBounds) {
            out.bounds.left = std::min(out.bounds.left, x);
            out.bounds.right = std::max(out.bounds.right, x);
            out.bounds.bottom = std::min(out.bounds.bottom, y);
            out.bounds.top = std::max(out.bounds.top, y);
        } else {
            out.bounds.Set(x, y, x, y);
            out.hasBounds = true;
        }
    };
    for (std::size_t k = 0; k < segments; ++k) {
        const Vector3* p = &points[3 * k];
        const double polygon = (p[1] - p[0]).Length() + (p[2] - p[1]).Length() + (p[3] - p[2]).Length();
        const double steps = std::ceil(polygon / (2.0 * unitsPerPixel));
        const int n = std::isfinite(steps) ? static_cast<int>(std::clamp(steps, 1.0, 64.0)) : 1;
        double x0 = p[0].x;
        double y0 = p[0].y;
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            double x = 0.0;
            double y = 0.0;
            for (int j = 0; j < 4; ++j) {
                x += Bernstein(j, t) * p[j].x;
                y += Bernstein(j, t) * p[j].y;
            }
            vertex(x0, y0);
            vertex(x, y);
            x0 = x;
            y0 = y;
        }
    }
    GeometryPart part;
    part.type = GeometryPart::Lines;
    part.width = 1.0f;
    part.pickWidth = 1.0f;
    part.colour = PackedColour(road.GetColour());
    part.count = static_cast<std::uint32_t>(out.xy.size() / 2);
    if (part.count > 0) {
        out.parts.push_back(part);
    }
    out.hasBounds = out.hasBounds && finite;
}
