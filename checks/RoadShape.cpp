#include "RoadShape.h"

#include "RoadMesh.h"

#include <cmath>
#include <limits>

namespace {

Vector3 Scaled(const Vector3& v, double f) {
    return {v.x * f, v.y * f, 0.0};
}

Vector3 Derivative(const Vector3* p, double t) {
    Vector3 d;
    for (int j = 0; j < 4; ++j) {
        const double b = BernsteinDerivative(j, t);
        d.x += b * p[j].x;
        d.y += b * p[j].y;
    }
    return d;
}

Vector3 SecondDerivative(const Vector3* p, double t) {
    const Vector3 a = p[2] - Scaled(p[1], 2.0) + p[0];
    const Vector3 b = p[3] - Scaled(p[2], 2.0) + p[1];
    return Scaled(Scaled(a, 1.0 - t) + Scaled(b, t), 6.0);
}

// |D|^3 / |D x D''|; infinite where the curve runs straight, and where it has no tangent.
double Radius(const Vector3* p, double t) {
    const Vector3 d = Derivative(p, t);
    const Vector3 dd = SecondDerivative(p, t);
    const double cross = std::fabs(d.x * dd.y - d.y * dd.x);
    const double speed = d.Length();
    if (!(cross > 0.0) || !(speed > 0.0)) {
        return std::numeric_limits<double>::infinity();
    }
    return speed * speed * speed / cross;
}

} // namespace

bool Unit(const Vector3& v, Vector3& out) {
    const double length = v.Length();
    if (!(length > 0.0) || !std::isfinite(length)) {
        return false;
    }
    out = Vector3(v.x / length, v.y / length, 0.0);
    return true;
}

bool SegmentTangent(const std::vector<Vector3>& points, int segment, bool atEnd, Vector3& direction) {
    const Vector3* p = &points[static_cast<std::size_t>(3 * segment)];
    if (atEnd) {
        for (int j = 2; j >= 0; --j) {
            if (Unit(p[3] - p[j], direction)) {
                return true;
            }
        }
        return false;
    }
    for (int j = 1; j <= 3; ++j) {
        if (Unit(p[j] - p[0], direction)) {
            return true;
        }
    }
    return false;
}

bool RoadOutward(const std::vector<Vector3>& points, bool start, Vector3& direction) {
    const int segments = points.size() >= 4 ? static_cast<int>((points.size() - 1) / 3) : 0;
    if (segments == 0) {
        return false;
    }
    if (!start) {
        return SegmentTangent(points, segments - 1, true, direction);
    }
    Vector3 forward;
    if (!SegmentTangent(points, 0, false, forward)) {
        return false;
    }
    direction = Vector3(-forward.x, -forward.y, 0.0);
    return true;
}

double AngleBetween(const Vector3& a, const Vector3& b) {
    const double dot = a.x * b.x + a.y * b.y;
    const double cross = a.x * b.y - a.y * b.x;
    return std::atan2(std::fabs(cross), dot) * (180.0 / 3.14159265358979323846);
}

bool TightestCurve(const Vector3* p, double& radius, Vector3& place) {
    const long long m = RoadSegmentSteps(p);
    double best = std::numeric_limits<double>::infinity();
    long long at = -1;
    for (long long i = 0; i <= m; ++i) {
        const double r = Radius(p, static_cast<double>(i) / static_cast<double>(m));
        if (r < best) {
            best = r;
            at = i;
        }
    }
    if (at < 0) {
        return false;
    }
    // Golden-section search between the tightest sample's neighbours.
    double lo = static_cast<double>(std::max<long long>(0, at - 1)) / static_cast<double>(m);
    double hi = static_cast<double>(std::min(m, at + 1)) / static_cast<double>(m);
    double bestT = static_cast<double>(at) / static_cast<double>(m);
    constexpr double kGolden = 0.6180339887498949;
    double a = hi - kGolden * (hi - lo);
    double b = lo + kGolden * (hi - lo);
    double ra = Radius(p, a);
    double rb = Radius(p, b);
    for (int k = 0; k < 60 && hi - lo > 1e-12; ++k) {
        if (ra < rb) {
            hi = b;
            b = a;
            rb = ra;
            a = hi - kGolden * (hi - lo);
            ra = Radius(p, a);
        } else {
            lo = a;
            a = b;
            ra = rb;
            b = lo + kGolden * (hi - lo);
            rb = Radius(p, b);
        }
    }
    if (ra < best) {
        best = ra;
        bestT = a;
    }
    if (rb < best) {
        best = rb;
        bestT = b;
    }
    radius = best;
    place = SegmentPoint(p, bestT);
    return true;
}
