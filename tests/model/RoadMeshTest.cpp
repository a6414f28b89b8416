#include "RoadMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::vector<Vector3> Points(std::initializer_list<Vector3> list) {
    return list;
}

} // namespace

TEST(RoadMesh, StraightRoadSamplesEveryTwentyUnits) {
    const auto strip = BuildRoadStrip(Points({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {150, 0, 0}}), 20, 1.0);
    ASSERT_EQ(strip.size(), 16u); // m = 7: eight samples, two vertices each
    for (int i = 0; i <= 7; ++i) {
        const double x = 150.0 * i / 7.0;
        EXPECT_NEAR(strip[2 * i].x, x, 1e-9);
        EXPECT_EQ(strip[2 * i].y, -10);
        EXPECT_NEAR(strip[2 * i + 1].x, x, 1e-9);
        EXPECT_EQ(strip[2 * i + 1].y, 10);
        EXPECT_EQ(strip[2 * i].t, 0.0);
        EXPECT_EQ(strip[2 * i + 1].t, 1.0);
    }
    const auto reversed = BuildRoadStrip(Points({{150, 0, 0}, {100, 0, 0}, {50, 0, 0}, {0, 0, 0}}), 20, 1.0);
    ASSERT_EQ(reversed.size(), 16u);
    EXPECT_EQ(reversed[0].y, 10);
    EXPECT_EQ(reversed[1].y, -10);
    // Texture distance grows by scale / 100 per unit: scale 2 over 150 units gives 3.
    const auto textured = BuildRoadStrip(Points({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {150, 0, 0}}), 20, 2.0);
    EXPECT_NEAR(textured.back().s, 3.0, 1e-12);
    EXPECT_EQ(textured.front().s, 0.0);
}

TEST(RoadMesh, StepCountsPerSegment) {
    const struct {
        std::vector<Vector3> points;
        std::size_t vertices;
    } cases[] = {
        {Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {40, 0, 0}}), 6}, // 40 units: m = 2
        {Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), 4},    // under 20 units: one step
        {Points({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), 2},    // a point: one step, end skipped
        {Points(
             {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {150, 0, 0}, {150, 50, 0}, {150, 100, 0}, {150, 150, 0}}),
         32},
        {Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), 0}, // no complete segment
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildRoadStrip(c.points, 10, 1.0).size(), c.vertices) << c.points.size();
    }
    // Every vertex of a short segment is a number.
    for (const RoadStripVertex& v :
         BuildRoadStrip(Points({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}}), 4, 1.0)) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

TEST(RoadMesh, SegmentEndingInADoubledPointDropsItsLastPair) {
    const auto strip = BuildRoadStrip(Points({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {100, 0, 0}}), 10, 1.0);
    EXPECT_EQ(strip.size(), 10u); // L = 100: m = 5, six samples less the last
}

TEST(RoadMesh, VerticalSegmentsAndDoubledStart) {
    const auto up = BuildRoadStrip(Points({{0, 0, 0}, {0, 50, 0}, {0, 100, 0}, {0, 150, 0}}), 20, 1.0);
    EXPECT_EQ(up[0].x, -10);
    EXPECT_EQ(up[1].x, 10);
    const auto down = BuildRoadStrip(Points({{0, 150, 0}, {0, 100, 0}, {0, 50, 0}, {0, 0, 0}}), 20, 1.0);
    EXPECT_EQ(down[0].x, 10);
    EXPECT_EQ(down[1].x, -10);
    // P0 = P1: no tangent at the start, which counts as D = (0, 0) and puts A at +h.
    const auto doubled = BuildRoadStrip(Points({{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {150, 0, 0}}), 20, 1.0);
    EXPECT_EQ(doubled[0].x, 10);
    EXPECT_EQ(doubled[0].y, 0);
    EXPECT_EQ(doubled[1].x, -10);
}

TEST(RoadMesh, DiagonalOffsetsArePerpendicular) {
    // Heading up and to the right at 45 degrees: A lies on the right of travel.
    const auto strip =
        BuildRoadStrip(Points({{0, 0, 0}, {30, 30, 0}, {60, 60, 0}, {90, 90, 0}}), 2 * std::sqrt(2.0), 1.0);
    EXPECT_NEAR(strip[0].x, 1, 1e-12);
    EXPECT_NEAR(strip[0].y, -1, 1e-12);
    EXPECT_NEAR(strip[1].x, -1, 1e-12);
    EXPECT_NEAR(strip[1].y, 1, 1e-12);
}

// A road heading up that leans right, then left, then right again: its tangent swings through the
// vertical twice. Each side of the strip must stay on its side of the road all the way, which only
// the flip of the offsets at each swing achieves.
TEST(RoadMesh, OffsetsKeepTheirSideWhenTheTangentSwingsThroughTheVertical) {
    const std::vector<Vector3> points = Points({{0, 0, 0}, {10, 100, 0}, {-10, 200, 0}, {0, 300, 0}});
    const auto strip = BuildRoadStrip(points, 10, 1.0);
    const std::size_t samples = strip.size() / 2;
    ASSERT_GT(samples, 4u);
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(samples - 1);
        // The tangent of this curve, worked out by hand: x' = 30(1-t)^2 - 120t(1-t) + 30t^2, y' = 300.
        const double dx = 30 * (1 - t) * (1 - t) - 120 * t * (1 - t) + 30 * t * t;
        const double dy = 300;
        const RoadStripVertex& a = strip[2 * i];
        const RoadStripVertex& b = strip[2 * i + 1];
        // Facing along the tangent, A lies on the right and B on the left.
        const double cross = dx * (b.y - a.y) - dy * (b.x - a.x);
        EXPECT_GT(cross, 0.0) << "sample " << i << " tangent x " << dx;
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 10.0, 1e-9);
    }
}

TEST(RoadMesh, TextureDistanceStartsAgainInEverySegment) {
    const auto strip = BuildRoadStrip(
        Points({{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {150, 0, 0}, {200, 0, 0}, {250, 0, 0}, {300, 0, 0}}), 20,
        2.0);
    ASSERT_EQ(strip.size(), 32u);
    EXPECT_NEAR(strip[14].s, 3.0, 1e-12); // the end of the first segment
    EXPECT_EQ(strip[16].s, 0.0);          // the start of the second, on the same shared point
    EXPECT_NEAR(strip[16].x, 150.0, 1e-12);
    EXPECT_NEAR(strip[30].s, 3.0, 1e-12);
}

TEST(RoadMesh, HugeAndBrokenRoadsStayBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Vector3> cases[] = {
        Points({{0, 0, 0}, {1e300, 0, 0}, {-1e300, 1e300, 0}, {0, 0, 0}}),
        Points({{0, 0, 0}, {nan, 0, 0}, {0, 0, 0}, {1, 0, 0}}),
        Points({{0, 0, 0}, {inf, 0, 0}, {0, 0, 0}, {1, 0, 0}}),
    };
    for (const auto& points : cases) {
        const auto strip = BuildRoadStrip(points, 10, 1.0);
        EXPECT_LE(strip.size(), 2u * (kRoadStepBudget + 1));
    }
    // Many huge segments share the budget, one step each at least.
    std::vector<Vector3> many{{0, 0, 0}};
    for (int s = 0; s < 1000; ++s) {
        many.push_back({1e9, 1e9, 0});
        many.push_back({-1e9, 1e9, 0});
        many.push_back({0, 0, 0});
    }
    const auto strip = BuildRoadStrip(many, 10, 1.0);
    EXPECT_LE(strip.size(), 2u * (kRoadStepBudget + 2000));
    EXPECT_GE(strip.size(), 2u * 1000);
}

namespace {

// The tangent of a segment at t, as the mesh computes it.
Vector3 Tangent(const Vector3* p, double t) {
    Vector3 d;
    for (int j = 0; j < 4; ++j) {
        d += Vector3(p[j].x * BernsteinDerivative(j, t), p[j].y * BernsteinDerivative(j, t), 0);
    }
    return d;
}

bool AOnRight(const Vector3& d, const RoadStripVertex& a, const RoadStripVertex& b) {
    return d.x * (b.y - a.y) - d.y * (b.x - a.x) > 0;
}

} // namespace

// (0, 0), (50, 0), (100, 50), (100, 100) starts exactly horizontal and ends exactly vertical; between
// them the tangent has D.x > 0, so A lies on the right of travel at every sample, the ends included.
TEST(RoadMesh, AxisAlignedSamplesKeepTheSideOfTheirSegment) {
    const std::vector<Vector3> points = Points({{0, 0, 0}, {50, 0, 0}, {100, 50, 0}, {100, 100, 0}});
    const auto strip = BuildRoadStrip(points, 20, 1.0);
    ASSERT_EQ(strip.size(), 18u); // L = 170.7: m = 8
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_TRUE(AOnRight(Tangent(points.data(), i / 8.0), strip[2 * i], strip[2 * i + 1])) << i;
    }
    // The mended end sample: centre (100, 100), A on the right of travel upwards.
    EXPECT_EQ(strip[16].x, 110);
    EXPECT_EQ(strip[16].y, 100);
    EXPECT_EQ(strip[17].x, 90);
    // A horizontal tangent with D.x < 0 inside a curve heading left and down (A on the left there).
    const std::vector<Vector3> left = Points({{100, 100, 0}, {100, 50, 0}, {50, 0, 0}, {0, 0, 0}});
    const auto back = BuildRoadStrip(left, 20, 1.0);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_FALSE(AOnRight(Tangent(left.data(), i / 8.0), back[2 * i], back[2 * i + 1])) << i;
    }
}

// Every segment on a 3 x 3 grid of 50 units: an exactly horizontal or vertical sample takes the side
// of the nearest general sample of its segment (the earlier on a tie), so the strip does not fold
// between them; segments with no general sample keep their fixed offsets.
TEST(RoadMesh, GridSnappedSegmentsDoNotFoldAtAxisAlignedSamples) {
    const double grid[] = {0, 50, 100};
    int mended = 0;
    for (int code = 0; code < 9 * 9 * 9 * 9; ++code) {
        std::vector<Vector3> p;
        for (int k = 0, c = code; k < 4; ++k, c /= 9) {
            p.push_back({grid[c % 9 % 3], grid[c % 9 / 3], 0});
        }
        const auto strip = BuildRoadStrip(p, 10, 1.0);
        const std::size_t m = strip.size() / 2 - (p[2] == p[3] ? 0 : 1);
        std::vector<int> general;
        for (std::size_t i = 0; i <= m && 2 * i < strip.size(); ++i) {
            const Vector3 d = Tangent(p.data(), static_cast<double>(i) / static_cast<double>(m));
            if (std::abs(d.x) >= 1e-9 && std::abs(d.y) >= 1e-9) {
                general.push_back(static_cast<int>(i));
            }
        }
        for (std::size_t i = 0; i <= m && 2 * i < strip.size(); ++i) {
            const Vector3 d = Tangent(p.data(), static_cast<double>(i) / static_cast<double>(m));
            const bool xZero = std::abs(d.x) < 1e-9;
            const bool yZero = std::abs(d.y) < 1e-9;
            if (xZero == yZero || general.empty()) {
                continue;
            }
            int nearest = general.front();
            for (int g : general) {
                if (std::abs(g - static_cast<int>(i)) < std::abs(nearest - static_cast<int>(i))) {
                    nearest = g;
                }
            }
            const Vector3 dn = Tangent(p.data(), static_cast<double>(nearest) / static_cast<double>(m));
            EXPECT_EQ(AOnRight(d, strip[2 * i], strip[2 * i + 1]),
                      AOnRight(dn, strip[2 * nearest], strip[2 * nearest + 1]))
                << "segment " << code << " sample " << i;
            ++mended;
        }
    }
    EXPECT_GT(mended, 1000);
}
