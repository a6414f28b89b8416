#include "EntityChecks.h"

#include "RoadShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCoincide = 1e-6;

Finding Make(CheckKind check, const CheckedEntity& e, std::string message, const Vector3& place) {
    Finding f;
    f.check = check;
    f.message = std::move(message);
    f.entities = {e.key};
    f.names = {e.name};
    f.place = place;
    return f;
}

Vector3 Centre(const CheckedEntity& e) {
    BoundingBox box;
    return e.Bounds(box) ? box.Centre() : (e.points.empty() ? Vector3() : e.points.front());
}

void CheckRoad(const CheckedEntity& e, const CheckSettings& settings, std::vector<Finding>& out) {
    if (!(e.width > 0.0)) {
        out.push_back(
            Make(CheckKind::RoadWidth, e, e.name + " has width " + FormatAmount(e.width), Centre(e)));
    }
    if (e.points.size() < 4) {
        out.push_back(Make(CheckKind::Degenerate, e, e.name + " has fewer than 4 points", Centre(e)));
        return;
    }
    const int segments = static_cast<int>((e.points.size() - 1) / 3);
    double tightest = std::numeric_limits<double>::infinity();
    Vector3 tightestPlace;
    for (int s = 0; s < segments; ++s) {
        const Vector3* p = &e.points[static_cast<std::size_t>(3 * s)];
        if (p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) {
            out.push_back(Make(CheckKind::Degenerate, e,
                               e.name + "'s segment " + std::to_string(s + 1) + " has zero length", p[0]));
            continue;
        }
        double radius;
        Vector3 place;
        if (e.width > 0.0 && TightestCurve(p, radius, place) && radius < tightest) {
            tightest = radius;
            tightestPlace = place;
        }
    }
    // A curve exactly as tight as half the width is not a fold; the tolerance takes in rounding.
    const double h = e.width * 0.5;
    if (tightest < h * (1.0 - 1e-9)) {
        out.push_back(Make(CheckKind::RoadFold, e,
                           e.name + " curves tighter than half its width (radius " + FormatAmount(tightest) +
                               ", half width " + FormatAmount(h) + ")",
                           tightestPlace));
    }
    for (int s = 1; s < segments; ++s) {
        Vector3 in, outward;
        if (!SegmentTangent(e.points, s - 1, true, in) || !SegmentTangent(e.points, s, false, outward)) {
            continue;
        }
        const double angle = AngleBetween(in, outward);
        if (angle > settings.kink) {
            Finding f =
                Make(CheckKind::RoadKink, e,
                     e.name + " turns " + FormatAmount(angle) + " degrees at point " + std::to_string(3 * s),
                     e.points[static_cast<std::size_t>(3 * s)]);
            f.fix = SmoothJointFix(e, 3 * s);
            out.push_back(std::move(f));
        }
    }
}

void CheckTwoPoints(const CheckedEntity& e, const char* what, std::vector<Finding>& out) {
    if (e.points.size() != 2) {
        out.push_back(Make(CheckKind::Degenerate, e,
                           e.name + " has " + std::to_string(e.points.size()) + " points, not 2", Centre(e)));
        return;
    }
    if (e.points[0] == e.points[1]) {
        out.push_back(Make(CheckKind::Degenerate, e, e.name + what, e.points[0]));
    }
}

// Whether segments ab and cd share a point.
bool SegmentsMeet(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Vector3& at) {
    const auto cross = [](const Vector3& u, const Vector3& v) { return u.x * v.y - u.y * v.x; };
    const Vector3 r = b - a;
    const Vector3 s = d - c;
    const double denominator = cross(r, s);
    const Vector3 ac = c - a;
    if (denominator == 0.0) {
        if (cross(ac, r) != 0.0) {
            return false; // parallel, apart
        }
        // On one line: they meet where their extents along it overlap.
        const double rr = r.x * r.x + r.y * r.y;
        if (rr == 0.0) {
            return false;
        }
        const double t0 = (ac.x * r.x + ac.y * r.y) / rr;
        const double t1 = t0 + (s.x * r.x + s.y * r.y) / rr;
        const double lo = std::max(0.0, std::min(t0, t1));
        const double hi = std::min(1.0, std::max(t0, t1));
        if (lo > hi) {
            return false;
        }
        at = Vector3(a.x + r.x * lo, a.y + r.y * lo, 0.0);
        return true;
    }
    const double t = cross(ac, s) / denominator;
    const double u = cross(ac, r) / denominator;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) {
        return false;
    }
    at = Vector3(a.x + r.x * t, a.y + r.y * t, 0.0);
    return true;
}

// The first place where two edges of the outline meet that are not neighbours. Edges are swept in
// order of their left end, so that only edges whose x ranges overlap are compared.
bool FirstCrossing(const std::vector<Vector3>& outline, Vector3& at) {
    const std::size_t n = outline.size();
    struct Edge {
        double left, right;
        std::size_t index;
    };
    std::vector<Edge> edges(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3& a = outline[i];
        const Vector3& b = outline[(i + 1) % n];
        edges[i] = {std::min(a.x, b.x), std::max(a.x, b.x), i};
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.left < b.left; });
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n && edges[j].left <= edges[i].right; ++j) {
            const std::size_t e = edges[i].index;
            const std::size_t f = edges[j].index;
            const std::size_t gap = e > f ? e - f : f - e;
            if (gap == 1 || gap == n - 1) {
                continue; // neighbours share their corner
            }
            const Vector3& a = outline[e];
            const Vector3& b = outline[(e + 1) % n];
            const Vector3& c = outline[f];
            const Vector3& d = outline[(f + 1) % n];
            if (std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y)) {
                continue;
            }
            if (SegmentsMeet(a, b, c, d, at)) {
                return true;
            }
        }
    }
    return false;
}

void CheckPolygon(const CheckedEntity& e, std::vector<Finding>& out) {
    std::vector<Vector3> distinct = e.points;
    std::sort(distinct.begin(), distinct.end(),
              [](const Vector3& a, const Vector3& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() < 3) {
        out.push_back(
            Make(CheckKind::Degenerate, e, e.name + " has fewer than three distinct points", Centre(e)));
        return;
    }
    // The outline without repeated corners, which make edges of no length.
    std::vector<Vector3> outline;
    for (const Vector3& p : e.points) {
        if (outline.empty() || outline.back() != p) {
            outline.push_back(p);
        }
    }
    while (outline.size() > 1 && outline.back() == outline.front()) {
        outline.pop_back();
    }
    Vector3 at;
    if (outline.size() >= 4 && FirstCrossing(outline, at)) {
        out.push_back(Make(CheckKind::PolygonSelfCrossing, e, e.name + "'s edges cross", at));
    }
}

} // namespace

bool Coincide(const Vector3& a, const Vector3& b) {
    return (a - b).Length() <= kCoincide;
}

FindingFix SmoothJointFix(const CheckedEntity& road, int joint) {
    FindingFix fix;
    const std::size_t j = static_cast<std::size_t>(joint);
    const Vector3 centre = road.points[j];
    const Vector3 before = road.points[j - 1];
    const Vector3 after = road.points[j + 1];
    Vector3 in, out, mean;
    if (!Unit(centre - before, in) || !Unit(after - centre, out) ||
        !Unit(Vector3(in.x + out.x, in.y + out.y, 0.0), mean)) {
        return fix;
    }
    const double lengthBefore = (centre - before).Length();
    const double lengthAfter = (after - centre).Length();
    fix.entity = road.key;
    fix.available = true;
    fix.indices = {joint - 1, joint + 1};
    fix.before = {before, after};
    fix.after = {Vector3(centre.x - mean.x * lengthBefore, centre.y - mean.y * lengthBefore, 0.0),
                 Vector3(centre.x + mean.x * lengthAfter, centre.y + mean.y * lengthAfter, 0.0)};
    return fix;
}

void CheckEntityAlone(const CheckedEntity& e, const CheckSettings& settings, std::vector<Finding>& out) {
    switch (e.shape) {
    case EntityShape::Road:
        CheckRoad(e, settings, out);
        break;
    case EntityShape::Building:
        CheckTwoPoints(e, "'s two corners coincide", out);
        break;
    case EntityShape::Sign:
        CheckTwoPoints(e, "'s two ends coincide", out);
        break;
    case EntityShape::Tree:
        CheckTwoPoints(e, " has radius 0", out);
        break;
    case EntityShape::Polygon:
        CheckPolygon(e, out);
        break;
    case EntityShape::Other:
        break;
    }
    if (!e.missingTexture.empty()) {
        out.push_back(Make(CheckKind::MissingTexture, e,
                           e.name + "'s texture " + e.missingTexture + " is not in the textures folder",
                           Centre(e)));
    }
}
