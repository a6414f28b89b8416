#include "EntityChecks.h"

#include "RoadShape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kCoincide = 1e-6;

StoredFinding Stored(CheckKind check, const Vector3& place,
                     StoredFinding::Wording wording = StoredFinding::kPlain) {
    StoredFinding f;
    f.check = check;
    f.place = place;
    f.wording = wording;
    return f;
}

Vector3 Centre(const CheckedEntity& e) {
    BoundingBox box;
    return e.Bounds(box) ? box.Centre() : (e.points.empty() ? Vector3() : e.points.front());
}

void CheckRoad(const CheckedEntity& e, const CheckSettings& settings, std::vector<StoredFinding>& out) {
    if (!(e.width > 0.0)) {
        StoredFinding f = Stored(CheckKind::RoadWidth, Centre(e));
        f.amount = e.width;
        out.push_back(f);
    }
    if (e.points.size() < 4) {
        out.push_back(Stored(CheckKind::Degenerate, Centre(e), StoredFinding::kFewerThanFourPoints));
        return;
    }
    const int segments = static_cast<int>((e.points.size() - 1) / 3);
    double tightest = std::numeric_limits<double>::infinity();
    Vector3 tightestPlace;
    for (int s = 0; s < segments; ++s) {
        const Vector3* p = &e.points[static_cast<std::size_t>(3 * s)];
        if (p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) {
            StoredFinding f = Stored(CheckKind::Degenerate, p[0], StoredFinding::kZeroLengthSegment);
            f.index = s + 1;
            out.push_back(f);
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
        StoredFinding f = Stored(CheckKind::RoadFold, tightestPlace);
        f.amount = tightest;
        f.secondAmount = h;
        out.push_back(f);
    }
    for (int s = 1; s < segments; ++s) {
        Vector3 in, outward;
        if (!SegmentTangent(e.points, s - 1, true, in) || !SegmentTangent(e.points, s, false, outward)) {
            continue;
        }
        const double angle = AngleBetween(in, outward);
        if (angle > settings.kink) {
            StoredFinding f = Stored(CheckKind::RoadKink, e.points[static_cast<std::size_t>(3 * s)]);
            f.amount = angle;
            f.index = 3 * s;
            out.push_back(f);
        }
    }
}

void CheckTwoPoints(const CheckedEntity& e, std::vector<StoredFinding>& out) {
    if (e.points.size() != 2) {
        StoredFinding f = Stored(CheckKind::Degenerate, Centre(e), StoredFinding::kPointCount);
        f.index = static_cast<std::int32_t>(e.points.size());
        out.push_back(f);
        return;
    }
    if (e.points[0] == e.points[1]) {
        out.push_back(Stored(CheckKind::Degenerate, e.points[0], StoredFinding::kPointsCoincide));
    }
}

// What a building, sign or tree whose two points coincide is said to have.
const char* CoincidingPoints(EntityShape shape) {
    switch (shape) {
    case EntityShape::Building:
        return "'s two corners coincide";
    case EntityShape::Sign:
        return "'s two ends coincide";
    default:
        return " has radius 0";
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

void CheckPolygon(const CheckedEntity& e, std::vector<StoredFinding>& out) {
    std::vector<Vector3> distinct = e.points;
    std::sort(distinct.begin(), distinct.end(),
              [](const Vector3& a, const Vector3& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() < 3) {
        out.push_back(Stored(CheckKind::Degenerate, Centre(e), StoredFinding::kFewerThanThreeDistinct));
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
        out.push_back(Stored(CheckKind::PolygonSelfCrossing, at));
    }
}

} // namespace

bool Coincide(const Vector3& a, const Vector3& b) {
    return (a - b).Length() <= kCoincide;
}

FindingFix SmoothJointFix(std::uint64_t road, const std::vector<Vector3>& points, int joint) {
    FindingFix fix;
    const std::size_t j = static_cast<std::size_t>(joint);
    const Vector3 centre = points[j];
    const Vector3 before = points[j - 1];
    const Vector3 after = points[j + 1];
    Vector3 in, out, mean;
    if (!Unit(centre - before, in) || !Unit(after - centre, out) ||
        !Unit(Vector3(in.x + out.x, in.y + out.y, 0.0), mean)) {
        return fix;
    }
    const double lengthBefore = (centre - before).Length();
    const double lengthAfter = (after - centre).Length();
    fix.entity = road;
    fix.available = true;
    fix.indices = {joint - 1, joint + 1};
    fix.before = {before, after};
    fix.after = {Vector3(centre.x - mean.x * lengthBefore, centre.y - mean.y * lengthBefore, 0.0),
                 Vector3(centre.x + mean.x * lengthAfter, centre.y + mean.y * lengthAfter, 0.0)};
    return fix;
}

void CheckEntityAlone(const CheckedEntity& e, const CheckSettings& settings,
                      std::vector<StoredFinding>& out) {
    switch (e.shape) {
    case EntityShape::Road:
        CheckRoad(e, settings, out);
        break;
    case EntityShape::Building:
    case EntityShape::Sign:
    case EntityShape::Tree:
        CheckTwoPoints(e, out);
        break;
    case EntityShape::Polygon:
        CheckPolygon(e, out);
        break;
    case EntityShape::Other:
        break;
    }
    if (!e.missingTexture.empty()) {
        out.push_back(Stored(CheckKind::MissingTexture, Centre(e)));
    }
}

Finding AloneFinding(const StoredFinding& found, const KeptEntity& e) {
    Finding f;
    f.check = found.check;
    f.entities = {e.key};
    f.names = {e.name};
    f.place = found.place;
    switch (found.check) {
    case CheckKind::RoadWidth:
        f.message = e.name + " has width " + FormatAmount(found.amount);
        break;
    case CheckKind::RoadFold:
        f.message = e.name + " curves tighter than half its width (radius " + FormatAmount(found.amount) +
                    ", half width " + FormatAmount(found.secondAmount) + ")";
        break;
    case CheckKind::RoadKink:
        f.message = e.name + " turns " + FormatAmount(found.amount) + " degrees at point " +
                    std::to_string(found.index);
        f.fix = SmoothJointFix(e.key, e.points, found.index);
        break;
    case CheckKind::PolygonSelfCrossing:
        f.message = e.name + "'s edges cross";
        break;
    case CheckKind::MissingTexture:
        f.message = e.name + "'s texture " + (e.missingTexture ? *e.missingTexture : std::string()) +
                    " is not in the textures folder";
        break;
    default:
        switch (found.wording) {
        case StoredFinding::kFewerThanFourPoints:
            f.message = e.name + " has fewer than 4 points";
            break;
        case StoredFinding::kZeroLengthSegment:
            f.message = e.name + "'s segment " + std::to_string(found.index) + " has zero length";
            break;
        case StoredFinding::kPointCount:
            f.message = e.name + " has " + std::to_string(found.index) + " points, not 2";
            break;
        case StoredFinding::kPointsCoincide:
            f.message = e.name + CoincidingPoints(e.shape);
            break;
        default:
            f.message = e.name + " has fewer than three distinct points";
            break;
        }
        break;
    }
    return f;
}
