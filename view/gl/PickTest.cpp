/*
 * Tells whether triangles and widened lines reach a pick box, by pure arithmetic on window
 * coordinates. A line becomes a bare segment against a grown box and is then clipped by one side
 * after another. A triangle has to overlap the box in x and y first and then along the normal of
 * each of its edges. Rejections compare strictly, so a mere touch is a hit.
 */
#include "PickTest.h"

#include <algorithm>
#include <cmath>

namespace {

// Liang-Barsky: does the closed segment meet the closed box?
bool SegmentHitsBox(WindowPoint a, WindowPoint b, const PickBox& box) {
    // The part of a to b still inside, as fractions: from x = 0 to 10 against a box from 4 to 6,
    // the left side raises t0 to 0.4 and the right one lowers t1 to 0.6.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(p[i]) || !std::isfinite(q[i])) {
            return false;
        }
        // Parallel to this side, the segment lies wholly within or beyond it, and there is no
        // crossing to divide for.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

} // namespace

bool TriangleHitsBox(WindowPoint a, WindowPoint b, WindowPoint c, const PickBox& box) {
    const double minX = std::min({a.x, b.x, c.x});
    const double maxX = std::max({a.x, b.x, c.x});
    const double minY = std::min({a.y, b.y, c.y});
    const double maxY = std::max({a.y, b.y, c.y});
    // Also false for coordinates that are not numbers.
    if (!(minX <= box.x1 && maxX >= box.x0 && minY <= box.y1 && maxY >= box.y0)) {
        return false;
    }
    const WindowPoint v[3] = {a, b, c};
    const WindowPoint corners[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    for (int i = 0; i < 3; ++i) {
        const WindowPoint p = v[i];
        const WindowPoint q = v[(i + 1) % 3];
        const double nx = -(q.y - p.y);
        const double ny = q.x - p.x;
        // A zero-length edge has no normal to test; when all three corners coincide, the bounds
        // above have already decided.
        if (nx == 0.0 && ny == 0.0) {
            continue;
        }
        double triMin = 0.0;
        double triMax = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double d = nx * (v[k].x - p.x) + ny * (v[k].y - p.y);
            triMin = k == 0 ? d : std::min(triMin, d);
            triMax = k == 0 ? d : std::max(triMax, d);
        }
        double boxMin = 0.0;
        double boxMax = 0.0;
        for (int k = 0; k < 4; ++k) {
            const double d = nx * (corners[k].x - p.x) + ny * (corners[k].y - p.y);
            boxMin = k == 0 ? d : std::min(boxMin, d);
            boxMax = k == 0 ? d : std::max(boxMax, d);
        }
        if (boxMax < triMin || boxMin > triMax) {
            return false;
        }
    }
    return true;
}

bool LineHitsBox(WindowPoint a, WindowPoint b, double width, const PickBox& box) {
    const double half = width > 0.0 ? width * 0.5 : 0.0;
    PickBox grown = box;
    // The widened line is the segment swept along the minor axis; the box grown the same way meets the
    // bare segment exactly when the box meets the widened line.
    if (std::abs(b.x - a.x) >= std::abs(b.y - a.y)) {
        // At width 4, a level line at y = 10 just hits a box that starts at y = 12, grown down to
        // 10.
        grown.y0 -= half;
        grown.y1 += half;
    } else {
        grown.x0 -= half;
        grown.x1 += half;
    }
    return SegmentHitsBox(a, b, grown);
}
