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

Vector3 SegmentPoint(const Vector3* p, double t) {
    Vector3 c;
    for (int j = 0; j < 4; ++j) {
        const double b = Bernstein(j, t);
        c.x += b * p[j].x;
        c.y += b * p[j].y;
    }
    return c;
}

long long RoadSegmentSteps(const Vector3* p) {
    const double length = (p[1] - p[0]).Length() + (p[2] - p[1]).Length() + (p[3] - p[2]).Length();
    const double steps = length * 0.05;
    if (!(steps < static_cast<double>(kRoadStepBudget))) {
        return kRoadStepBudget;
    }
    return std::max<long long>(1, static_cast<long long>(steps));
}

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// One sample of a segment: centre, the two offsets as the fixed and arctangent rules give them (before flip),
// the flip state in force there, and what kind of tangent it has.
struct Sample {
    Vector3 c;
    Vector3 a;
    Vector3 b;
    bool flip = false;
    // Both tangent components non-zero: the offsets come from the general (arctangent) rule.
    bool general = false;
    // Exactly one tangent component zero.
    bool axisAligned = false;
    // After flip, A lies on the right of the direction of travel.
    bool aOnRight = false;
};

// Samples t = i / m for i = 0 .. m of one segment with the offset rules.
void SampleSegment(const Vector3* P, long long m, double h, std::vector<Sample>& samples) {
    samples.clear();
    samples.reserve(static_cast<std::size_t>(m + 1));
    bool flip = false;
    bool first = true;
    double previousSlope = 0.0;
    for (long long i = 0; i <= m; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(m);
        Sample sample;
        Vector3 d;
        for (int j = 0; j < 4; ++j) {
            const double b = Bernstein(j, t);
            const double db = BernsteinDerivative(j, t);
            sample.c.x += b * P[j].x;
            sample.c.y += b * P[j].y;
            d.x += db * P[j].x;
            d.y += db * P[j].y;
        }
        if (-1e-9 < d.x && d.x < 1e-9) {
            d.x = 0.0;
        }
        if (-1e-9 < d.y && d.y < 1e-9) {
            d.y = 0.0;
        }
        if (d.x == 0.0) {
            // Travelling up or down, A = (-h, 0) and (h, 0) lie on the left of travel.
            sample.a = Vector3(-h, 0.0, 0.0);
            sample.b = Vector3(h, 0.0, 0.0);
            if (!(d.y > 0.0)) {
                std::swap(sample.a, sample.b);
            }
            sample.axisAligned = d.y != 0.0;
            sample.aOnRight = false;
        } else if (d.y == 0.0) {
            // Travelling right or left, A = (0, -h) and (0, h) lie on the right of travel.
            sample.a = Vector3(0.0, -h, 0.0);
            sample.b = Vector3(0.0, h, 0.0);
            if (d.x < 0.0) {
                std::swap(sample.a, sample.b);
            }
            sample.axisAligned = true;
            sample.aOnRight = true;
        } else {
            const double slope = d.y / d.x;
            if (first) {
                first = false;
            } else if ((previousSlope < -1.0 && slope > 1.0) || (previousSlope > 1.0 && slope < -1.0)) {
                flip = !flip;
            }
            previousSlope = slope;
            const Vector3 w = RotateVector(Vector3(h, 0.0, 0.0), std::atan(slope));
            sample.a = RotateVector(w, -kHalfPi);
            sample.b = RotateVector(w, kHalfPi);
            sample.general = true;
            // A = h (sin a, -cos a) is on the right of travel when D.x > 0, on the left when D.x < 0.
            sample.aOnRight = d.x > 0.0;
        }
        sample.flip = flip;
        if (flip) {
            sample.aOnRight = !sample.aOnRight;
        }
        samples.push_back(sample);
    }
}

// An exactly horizontal or vertical tangent inside a segment that has general samples takes the side
// of its nearest general sample (the earlier one on a tie), so that the strip does not fold there.
// Segments without general samples, and samples with no tangent, keep their fixed offsets.
void MatchAxisAlignedSides(std::vector<Sample>& samples) {
    const std::size_t count = samples.size();
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t before = none; // the last general sample before i
    std::size_t after = 0;     // the first general sample at or after i, or count
    for (std::size_t i = 0; i < count; ++i) {
        Sample& sample = samples[i];
        if (sample.general) {
            before = i;
            continue;
        }
        if (!sample.axisAligned) {
            continue;
        }
        if (after < i) {
            after = i;
        }
        while (after < count && !samples[after].general) {
            ++after;
        }
        std::size_t nearest = before;
        if (after < count && (before == none || after - i < i - before)) {
            nearest = after;
        }
        if (nearest == none) {
            return; // the segment has no general sample
        }
        if (sample.aOnRight != samples[nearest].aOnRight) {
            std::swap(sample.a, sample.b);
            sample.aOnRight = !sample.aOnRight;
        }
    }
}

} // namespace

std::vector<RoadStripVertex> BuildRoadStrip(const std::vector<Vector3>& points, double width,
                                            double textureScale, const std::vector<long long>* given) {
    std::vector<RoadStripVertex> strip;
    const int n = static_cast<int>(points.size());
    const int segments = n >= 1 ? (n - 1) / 3 : 0;
    if (segments <= 0) {
        return strip;
    }
    std::vector<long long> steps(segments);
    long long total = 0;
    for (int s = 0; s < segments; ++s) {
        steps[s] = given && static_cast<std::size_t>(s) < given->size() ? std::max<long long>(1, (*given)[s])
                                                                        : RoadSegmentSteps(&points[3 * s]);
        total += steps[s];
    }
    if (!given && total > kRoadStepBudget) {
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
    std::vector<Sample> samples;
    for (int s = 0; s < segments; ++s) {
        const Vector3* P = &points[3 * s];
        const long long m = steps[s];
        SampleSegment(P, m, h, samples);
        MatchAxisAlignedSides(samples);
        double distance = 0.0;
        Vector3 previous;
        for (long long i = 0; i <= m; ++i) {
            const Sample& sample = samples[static_cast<std::size_t>(i)];
            // A segment whose last two control points coincide has no tangent at its end.
            if (i == m && P[2] == P[3]) {
                continue;
            }
            Vector3 a = sample.c + sample.a;
            Vector3 b = sample.c + sample.b;
            if (sample.flip) {
                std::swap(a, b);
            }
            if (i > 0) {
                distance += (sample.c - previous).Length();
            }
            const double s0 = distance * textureScale * 0.01;
            strip.push_back({a.x, a.y, s0, 0.0});
            strip.push_back({b.x, b.y, s0, 1.0});
            previous = sample.c;
        }
    }
    return strip;
}
