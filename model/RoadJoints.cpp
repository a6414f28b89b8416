#include "RoadJoints.h"

#include "RoadGeometry.h"
#include "RoadMesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace {

double Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y;
}

Vector3 Times(const Vector3& v, double f) {
    return {v.x * f, v.y * f, 0.0};
}

double Distance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// v of length one, or nothing when v has no direction.
std::optional<Vector3> Unit(const Vector3& v) {
    const double length = std::hypot(v.x, v.y);
    if (!(length > 0.0) || !std::isfinite(length)) {
        return std::nullopt;
    }
    return Vector3{v.x / length, v.y / length, 0.0};
}

// The segment's point and its first and second derivatives at t.
struct SegmentValue {
    Vector3 point, first, second;
};

SegmentValue Evaluate(const Vector3 (&p)[4], double t) {
    const double s = 1.0 - t;
    SegmentValue v;
    v.point = Times(p[0], s * s * s) + Times(p[1], 3 * s * s * t) + Times(p[2], 3 * s * t * t) +
              Times(p[3], t * t * t);
    v.first = Times(p[1] - p[0], 3 * s * s) + Times(p[2] - p[1], 6 * s * t) + Times(p[3] - p[2], 3 * t * t);
    v.second = Times(p[2] - Times(p[1], 2.0) + p[0], 6 * s) + Times(p[3] - Times(p[2], 2.0) + p[1], 6 * t);
    return v;
}

// Samples of the segment from first, excluding its start when skipStart.
void Sample(const Vector3* first, bool skipStart, std::vector<Vector3>& out) {
    constexpr int kSamples = 64;
    for (int i = skipStart ? 1 : 0; i <= kSamples; ++i) {
        out.push_back(SegmentPoint(first, static_cast<double>(i) / kSamples));
    }
}

// A segment from start to end leaving along startDirection and arriving along endDirection, its
// handles' lengths a and b fitted to samples at parameters u.
struct Fit {
    double a = 0.0, b = 0.0;
    // The sum of the squared distances of the samples from the segment at their parameters.
    double error = 0.0;
    bool found = false;
};

struct FitProblem {
    Vector3 start, end, startDirection, endDirection;
    std::vector<Vector3> samples;
    double chord = 0.0;

    void Control(double a, double b, Vector3 (&out)[4]) const {
        out[0] = start;
        out[1] = start + Times(startDirection, a);
        out[2] = end - Times(endDirection, b);
        out[3] = end;
    }

    Fit Solve(const std::vector<double>& u) const {
        // The segment is start (B0 + B1) + end (B2 + B3) + a B1 startDirection - b B2 endDirection:
        // linear in a and b.
        double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = u[i];
            const Vector3 a1 = Times(startDirection, Bernstein(1, t));
            const Vector3 a2 = Times(endDirection, -Bernstein(2, t));
            const Vector3 rest = samples[i] - Times(start, Bernstein(0, t) + Bernstein(1, t)) -
                                 Times(end, Bernstein(2, t) + Bernstein(3, t));
            c11 += Dot(a1, a1), c12 += Dot(a1, a2), c22 += Dot(a2, a2);
            x1 += Dot(a1, rest), x2 += Dot(a2, rest);
        }
        const double det = c11 * c22 - c12 * c12;
        Fit fit;
        fit.a = (x1 * c22 - x2 * c12) / det;
        fit.b = (c11 * x2 - c12 * x1) / det;
        // A handle that would point backwards, or none at all, would not keep the end direction.
        const double least = 1e-6 * chord;
        fit.found = std::abs(det) > 0.0 && std::isfinite(fit.a) && std::isfinite(fit.b) && fit.a >= least &&
                    fit.b >= least;
        if (fit.found) {
            Vector3 control[4];
            Control(fit.a, fit.b, control);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const Vector3 d = Evaluate(control, u[i]).point - samples[i];
                fit.error += Dot(d, d);
            }
        }
        return fit;
    }
};

// The samples' parameters when the joint stands at tau of the merged segment: each old segment's
// samples spread evenly over its share.
std::vector<double> SplitParameters(std::size_t half, double tau) {
    std::vector<double> u;
    u.reserve(2 * half - 1);
    for (std::size_t i = 0; i < half; ++i) {
        u.push_back(tau * static_cast<double>(i) / static_cast<double>(half - 1));
    }
    for (std::size_t i = 1; i < half; ++i) {
        u.push_back(tau + (1.0 - tau) * static_cast<double>(i) / static_cast<double>(half - 1));
    }
    return u;
}

} // namespace

int RoadSegments(const std::vector<Vector3>& points) {
    return points.size() < 4 ? 0 : static_cast<int>((points.size() - 1) / 3);
}

bool IsInnerJoint(const std::vector<Vector3>& points, int index) {
    return index > 0 && index % 3 == 0 && index < 3 * RoadSegments(points);
}

bool IsSmoothJoint(const std::vector<Vector3>& points, int joint) {
    if (!IsInnerJoint(points, joint)) {
        return false;
    }
    const Vector3& j = points[static_cast<std::size_t>(joint)];
    const std::optional<Vector3> in = Unit(j - points[static_cast<std::size_t>(joint - 1)]);
    const std::optional<Vector3> out = Unit(points[static_cast<std::size_t>(joint + 1)] - j);
    if (!in || !out) {
        return false;
    }
    const double cosine = std::clamp(Dot(*in, *out), -1.0, 1.0);
    return std::acos(cosine) <= kSmoothJointDegrees * std::numbers::pi / 180.0;
}

Vector3 OppositeHandle(const Vector3& joint, const Vector3& moved, const Vector3& other) {
    const std::optional<Vector3> away = Unit(joint - moved);
    if (!away) {
        return other;
    }
    return joint + Times(*away, Distance(other, joint));
}

Vector3 EndDirectionPoint(const std::vector<Vector3>& points, bool atStart) {
    if (points.empty()) {
        return {};
    }
    const Vector3 end = atStart ? points.front() : points.back();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vector3& p = atStart ? points[i] : points[points.size() - 1 - i];
        if (p.x != end.x || p.y != end.y) {
            return p;
        }
    }
    return end;
}

bool SmoothJoint(std::vector<Vector3>& points, int joint) {
    if (!IsInnerJoint(points, joint) || IsSmoothJoint(points, joint)) {
        return false;
    }
    const std::size_t j = static_cast<std::size_t>(joint);
    const Vector3 centre = points[j];
    const Vector3 previous = points[j - 3], next = points[j + 3];
    const std::optional<Vector3> in = Unit(centre - points[j - 1]);
    const std::optional<Vector3> out = Unit(points[j + 1] - centre);
    std::optional<Vector3> direction;
    if (in && out) {
        direction = Unit(*in + *out);
    } else if (in || out) {
        direction = in ? in : out;
    }
    // Handles folded back onto each other, or both on the joint: along the chord of the two joints
    // beside it.
    if (!direction) {
        direction = Unit(next - previous);
    }
    if (!direction) {
        return false;
    }
    const double inLength = in ? Distance(points[j - 1], centre) : Distance(previous, centre) / 3.0;
    const double outLength = out ? Distance(points[j + 1], centre) : Distance(next, centre) / 3.0;
    points[j - 1] = centre - Times(*direction, inLength);
    points[j + 1] = centre + Times(*direction, outLength);
    return true;
}

bool MakeCorner(std::vector<Vector3>& points, int joint) {
    if (!IsInnerJoint(points, joint)) {
        return false;
    }
    const std::size_t j = static_cast<std::size_t>(joint);
    if (points[j - 1] == points[j] && points[j + 1] == points[j]) {
        return false;
    }
    points[j - 1] = points[j];
    points[j + 1] = points[j];
    return true;
}

bool RemoveJoint(std::vector<Vector3>& points, int joint) {
    if (!IsInnerJoint(points, joint)) {
        return false;
    }
    const std::size_t j = static_cast<std::size_t>(joint);
    const Vector3 start = points[j - 3], end = points[j + 3];
    // The end directions are those the old curve leaves and arrives with: towards the first control
    // point apart from its end.
    std::optional<Vector3> startDirection, endDirection;
    for (int i = 1; i <= 6 && !startDirection; ++i) {
        startDirection = Unit(points[j - 3 + static_cast<std::size_t>(i)] - start);
    }
    for (int i = 1; i <= 6 && !endDirection; ++i) {
        endDirection = Unit(end - points[j + 3 - static_cast<std::size_t>(i)]);
    }
    const double chord = Distance(start, end);
    double a = chord / 3.0, b = chord / 3.0;
    if (startDirection && endDirection) {
        FitProblem problem{start, end, *startDirection, *endDirection, {}, chord};
        Sample(points.data() + j - 3, false, problem.samples);
        Sample(points.data() + j, true, problem.samples);
        const std::size_t half = (problem.samples.size() + 1) / 2;
        // First the joint's parameter, by golden-section search: a joint that split one segment
        // gives that segment back exactly. Then Newton steps refine every sample's parameter.
        const auto errorAt = [&](double tau) {
            const Fit fit = problem.Solve(SplitParameters(half, tau));
            return fit.found ? fit.error : std::numeric_limits<double>::infinity();
        };
        double low = 0.0, high = 1.0;
        const double ratio = 0.6180339887498949;
        for (int i = 0; i < 60; ++i) {
            const double m1 = high - (high - low) * ratio, m2 = low + (high - low) * ratio;
            if (errorAt(m1) < errorAt(m2)) {
                high = m2;
            } else {
                low = m1;
            }
        }
        std::vector<double> u = SplitParameters(half, 0.5 * (low + high));
        Fit best = problem.Solve(u);
        for (int round = 0; round < 16 && best.found; ++round) {
            Vector3 control[4];
            problem.Control(best.a, best.b, control);
            for (std::size_t i = 0; i < u.size(); ++i) {
                const SegmentValue v = Evaluate(control, u[i]);
                const Vector3 d = v.point - problem.samples[i];
                const double slope = Dot(v.first, v.first) + Dot(v.second, d);
                if (slope > 0.0) {
                    u[i] = std::clamp(u[i] - Dot(v.first, d) / slope, 0.0, 1.0);
                }
            }
            const Fit next = problem.Solve(u);
            if (!next.found || !(next.error < best.error)) {
                break;
            }
            best = next;
        }
        if (best.found) {
            a = best.a, b = best.b;
        }
    }
    const Vector3 first = startDirection ? start + Times(*startDirection, a) : start;
    const Vector3 second = endDirection ? end - Times(*endDirection, b) : end;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(j - 2),
                 points.begin() + static_cast<std::ptrdiff_t>(j + 3));
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(j - 2), {first, second});
    return true;
}

std::optional<RoadJoin> NearestRoadJoin(const std::vector<Vector3>& first,
                                        const std::vector<Vector3>& second) {
    if (RoadSegments(first) == 0 || RoadSegments(second) == 0) {
        return std::nullopt;
    }
    std::optional<RoadJoin> best;
    // The first's end before its start, so that a tie keeps the second after the first.
    for (const bool firstAtStart : {false, true}) {
        for (const bool secondAtStart : {!firstAtStart, firstAtStart}) {
            const Vector3& a = firstAtStart ? first.front() : first.back();
            const Vector3& b = secondAtStart ? second.front() : second.back();
            const double gap = Distance(a, b);
            if (std::isnan(gap)) {
                return std::nullopt;
            }
            if (!best || gap < best->gap) {
                best = RoadJoin{firstAtStart, secondAtStart, gap};
            }
        }
    }
    return best;
}

std::vector<Vector3> JoinedRoad(const std::vector<Vector3>& first, const std::vector<Vector3>& second,
                                RoadJoin join) {
    const std::size_t firstCount = 3 * static_cast<std::size_t>(RoadSegments(first)) + 1;
    const std::size_t secondCount = 3 * static_cast<std::size_t>(RoadSegments(second)) + 1;
    std::vector<Vector3> before(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(firstCount));
    std::vector<Vector3> other(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(secondCount));
    // other runs away from the joint after the first's end, or towards it before the first's start.
    if (join.secondAtStart == join.firstAtStart) {
        other = ReversedRoad(other);
    }
    const Vector3 joint = join.firstAtStart ? before.front() : before.back();
    Vector3& otherEnd = join.firstAtStart ? other.back() : other.front();
    Vector3& otherHandle = join.firstAtStart ? other[other.size() - 2] : other[1];
    otherHandle += joint - otherEnd;
    otherEnd = joint;
    std::vector<Vector3> joined;
    joined.reserve(before.size() + other.size() - 1);
    if (join.firstAtStart) {
        joined.insert(joined.end(), other.begin(), other.end() - 1);
        joined.insert(joined.end(), before.begin(), before.end());
    } else {
        joined.insert(joined.end(), before.begin(), before.end());
        joined.insert(joined.end(), other.begin() + 1, other.end());
    }
    return joined;
}
