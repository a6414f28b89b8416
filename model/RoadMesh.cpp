#include "RoadMesh.h"

#include "Matrix3.h"

#include <algorithm>
#include <cmath>

double Bernstein(int j, double t) {
    const double u = 1.0 - t;
    switch (j) {
    case 0:
        return u * u * u;
    case 1:
        return 3.0 * t * u * u;
    case 2:
        return 3.0 * t * t * u;
    case 3:
        return t * t * t;
    default:
        return 0.0;
    }
}

double BernsteinDerivative(int j, double t) {
    const double u = 1.0 - t;
    switch (j) {
    case 0:
        return -3.0 * u * u;
    case 1:
        return 3.0 * (1.0 - 3.0 * t) * u;
    case 2:
        return 3.0 * t * (2.0 - 3.0 * t);
    case 3:
        return 3.0 * t * t;
    default:
        return 0.0;
    }
}

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// One step per 20 units of control polygon, at least one (a shorter segment would sample at 0/0),
// at most the whole road's budget (this also catches infinite and NaN lengths).
long long SegmentSteps(const Vector3* p) {
    const double length = (p[1] - p[0]).Length() + (p[2] - p[1]).Length() + (p[3] - p[2]).Length();
    const double steps = length * 0.05;
    if (!(steps < static_cast<double>(kRoadStepBudget))) {
        return kRoadStepBudget;
    }
    return std::max<long long>(1, static_cast<long long>(steps));
}

} // namespace

std::vector<RoadStripVertex> BuildRoadStrip(const std::vector<Vector3>& points, double width,
                                            double textureScale) {
    std::vector<RoadStripVertex> strip;
    const int n = static_cast<int>(points.size());
    const int segments = n >= 1 ? (n - 1) / 3 : 0;
    if (segments <= 0) {
        return strip;
    }
    std::vector<long long> steps(segments);
    long long total = 0;
    for (int s = 0; s < segments; ++s) {
        steps[s] = SegmentSteps(&points[3 * s]);
        total += steps[s];
    }
    if (total > kRoadStepBudget) {
        // Only roads far longer than any view are thinned; each segment keeps its share and one step.
        for (long long& m : steps) {
            m = std::max<long long>(1, m * kRoadStepBudget / total);
        }
    }
    std::size_t vertices = 0;
    for (long long m : steps) {
        vertices += 2 * static_cast<std::size_t>(m + 1);
    }
    strip.reserve(vertices);

    const double h = width * 0.5;
    for (int s = 0; s < segments; ++s) {
        const Vector3* P = &points[3 * s];
        const long long m = steps[s];
        bool flip = false;
        bool first = true;
        double distance = 0.0;
        double previousSlope = 0.0;
        Vector3 previous;
        for (long long i = 0; i <= m; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(m);
            Vector3 c;
            Vector3 d;
            for (int j = 0; j < 4; ++j) {
                const double b = Bernstein(j, t);
                const double db = BernsteinDerivative(j, t);
                c.x += b * P[j].x;
                c.y += b * P[j].y;
                d.x += db * P[j].x;
                d.y += db * P[j].y;
            }
            if (-1e-9 < d.x && d.x < 1e-9) {
                d.x = 0.0;
            }
            if (-1e-9 < d.y && d.y < 1e-9) {
                d.y = 0.0;
            }
            Vector3 a;
            Vector3 b;
            if (d.x == 0.0) {
                a = Vector3(-h, 0.0, 0.0);
                b = Vector3(h, 0.0, 0.0);
                if (!(d.y > 0.0)) {
                    std::swap(a, b);
                }
            } else if (d.y == 0.0) {
                a = Vector3(0.0, -h, 0.0);
                b = Vector3(0.0, h, 0.0);
                if (d.x < 0.0) {
                    std::swap(a, b);
                }
            } else {
                const double slope = d.y / d.x;
                if (first) {
                    first = false;
                } else if ((previousSlope < -1.0 && slope > 1.0) || (previousSlope > 1.0 && slope < -1.0)) {
                    flip = !flip;
                }
                previousSlope = slope;
                const Vector3 w = RotateVector(Vector3(h, 0.0, 0.0), std::atan(slope));
                a = RotateVector(w, -kHalfPi);
                b = RotateVector(w, kHalfPi);
            }
            // A segment whose last two control points coincide has no tangent at its end.
            if (i == m && P[2] == P[3]) {
                continue;
            }
            a = c + a;
            b = c + b;
            if (flip) {
                std::swap(a, b);
            }
            if (i > 0) {
                distance += (c - previous).Length();
            }
            const double s0 = distance * textureScale * 0.01;
            strip.push_back({a.x, a.y, s0, 0.0});
            strip.push_back({b.x, b.y, s0, 1.0});
            previous = c;
        }
    }
    return strip;
}
