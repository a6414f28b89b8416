#include "CentreSpacing.h"

#include "ParallelFor.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr std::size_t kSamples = 50000;

// A k-d tree kept in one array: the median of each range, split on x at even depths and y at odd.
class CentreTree {
public:
    explicit CentreTree(const std::vector<Vector3>& points_) : points(points_), order(points_.size()) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<std::uint32_t>(i);
        }
        Build(0, order.size(), 0);
    }

    // The squared distance from point self to its nearest other point.
    double NearestSquared(std::uint32_t self) const {
        double best = std::numeric_limits<double>::infinity();
        Nearest(points[self], self, 0, order.size(), 0, best);
        return best;
    }

private:
    static double Axis(const Vector3& p, int depth) { return depth % 2 == 0 ? p.x : p.y; }

    // The two halves of a large range are built at once, down to eight parts.
    void Build(std::size_t lo, std::size_t hi, int depth) {
        if (hi - lo <= 1) {
            return;
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        std::nth_element(
            order.begin() + static_cast<std::ptrdiff_t>(lo), order.begin() + static_cast<std::ptrdiff_t>(mid),
            order.begin() + static_cast<std::ptrdiff_t>(hi), [&](std::uint32_t a, std::uint32_t b) {
                return Axis(points[a], depth) < Axis(points[b], depth);
            });
        if (depth < 3 && hi - lo > 100000) {
            ThreadPool::Job lower = ThreadPool::Shared().Start([&] { Build(lo, mid, depth + 1); });
            Build(mid + 1, hi, depth + 1);
            lower.Wait();
            return;
        }
        Build(lo, mid, depth + 1);
        Build(mid + 1, hi, depth + 1);
    }

    void Nearest(const Vector3& q, std::uint32_t self, std::size_t lo, std::size_t hi, int depth,
                 double& best) const {
        if (lo >= hi) {
            return;
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::uint32_t at = order[mid];
        const Vector3& p = points[at];
        if (at != self) {
            const double dx = p.x - q.x;
            const double dy = p.y - q.y;
            best = std::min(best, dx * dx + dy * dy);
        }
        const double diff = Axis(q, depth) - Axis(p, depth);
        if (diff < 0.0) {
            Nearest(q, self, lo, mid, depth + 1, best);
            if (diff * diff <= best) {
                Nearest(q, self, mid + 1, hi, depth + 1, best);
            }
        } else {
            Nearest(q, self, mid + 1, hi, depth + 1, best);
            if (diff * diff <= best) {
                Nearest(q, self, lo, mid, depth + 1, best);
            }
        }
    }

    const std::vector<Vector3>& points;
    std::vector<std::uint32_t> order;
};

} // namespace

double MedianSpacing(const std::vector<Vector3>& points) {
    if (points.size() < 2) {
        return 0.0;
    }
    const CentreTree tree(points);
    // Beyond a few tens of thousands of points, evenly spread samples give the median to well
    // within a percent.
    const std::size_t stride = std::max<std::size_t>(1, points.size() / kSamples);
    std::vector<double> nearest((points.size() + stride - 1) / stride);
    ParallelFor(nearest.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            nearest[i] = tree.NearestSquared(static_cast<std::uint32_t>(i * stride));
        }
    });
    const auto middle = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
    std::nth_element(nearest.begin(), middle, nearest.end());
    return std::sqrt(*middle);
}
