#include "Rotate.h"
#include "FakeOverlayCanvas.h"
#include "FakeToolView.h"
#include "ToolTestEntities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(Rotate, DirectionAngleCoversTheAxesAndEveryQuadrant) {
    const struct {
        Vector3 from, to;
        double expected;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, 0.0},
        {{0, 0, 0}, {0, 2, 0}, kPi / 2},
        {{0, 0, 0}, {-3, 0, 0}, kPi},
        {{0, 0, 0}, {0, -4, 0}, 3 * kPi / 2},
        {{7, 7, 0}, {7, 7, 0}, 3 * kPi / 2}, // no direction at all counts as straight down
        {{0, 0, 0}, {1, 1, 0}, kPi / 4},
        {{0, 0, 0}, {-1, 1, 0}, 3 * kPi / 4},
        {{0, 0, 0}, {-1, -1, 0}, 5 * kPi / 4},
        {{0, 0, 0}, {1, -1, 0}, 7 * kPi / 4},
        {{5, 5, 0}, {5 + std::sqrt(3.0), 6, 0}, kPi / 6},
        {{0, 0, 0}, {2, -0.0, 0}, 0.0},
    };
    for (const auto& c : cases) {
        const double angle = Rotate::DirectionAngle(c.from, c.to);
        EXPECT_NEAR(angle, c.expected, 1e-12) << "towards " << c.to.x - c.from.x << "," << c.to.y - c.from.y;
        EXPECT_GE(angle, 0.0);
        EXPECT_LT(angle, 2 * kPi);
    }
}

// A polygon whose pivot is (20, 10), away from the origin, so that turning about the wrong centre shows.
std::unique_ptr<KVPolygon> MakeTriangle() {
    return MakeEntity<KVPolygon>({{10, 0, 0}, {30, 0, 0}, {10, 20, 0}});
}

TEST(Rotate, QuarterTurnsFollowTheMouseAroundThePivot) {
    const struct {
        const char* name;
        Vector3 press, drag;
        std::vector<Vector3> expected;
        const char* status;
    } cases[] = {
        {"counter-clockwise", {40, 10, 0}, {20, 50, 0}, {{30, 0, 0}, {30, 20, 0}, {10, 0, 0}}, "90.00"},
        {"clockwise", {20, 30, 0}, {40, 10, 0}, {{10, 20, 0}, {10, 0, 0}, {30, 20, 0}}, "270.00"},
        // The distance from the pivot plays no part, only the direction.
        {"clockwise, near then far",
         {20, 11, 0},
         {1000, 10, 0},
         {{10, 20, 0}, {10, 0, 0}, {30, 20, 0}},
         "270.00"},
        // A press on the pivot itself counts as pointing straight down.
        {"press on the pivot", {20, 10, 0}, {20, 0, 0}, {{10, 0, 0}, {30, 0, 0}, {10, 20, 0}}, "0.00"},
        {"press on the pivot, then right",
         {20, 10, 0},
         {40, 10, 0},
         {{30, 0, 0}, {30, 20, 0}, {10, 0, 0}},
         "90.00"},
        {"half turn", {40, 10, 0}, {0, 10, 0}, {{30, 20, 0}, {10, 20, 0}, {30, 0, 0}}, "180.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto triangle = MakeTriangle();
        triangle->SetWidth(3.0);
        FakeToolView view;
        Rotate tool;
        EXPECT_EQ(tool.GetCursor(), CursorShape::Rotate);
        tool.Begin({0, 0}, {0, 0}, c.press, &view, triangle.get());
        tool.Track({0, 0}, c.drag, 0);
        ExpectPointsNear(*triangle, c.expected);
        EXPECT_EQ(tool.GetStatusText(), std::string("Rotating by ") + c.status + " degrees");
        EXPECT_EQ(triangle->GetPivot(), Vector3(20, 10, 0));
        EXPECT_EQ(triangle->GetWidth(), 3.0);
        EXPECT_EQ(view.invalidations, 1);
    }
}

TEST(Rotate, BackToTheStartDirectionRestoresThePointsExactly) {
    auto triangle = MakeTriangle();
    Rotate tool;
    tool.Begin({0, 0}, {0, 0}, {25, 15, 0}, nullptr, triangle.get());
    tool.Track({0, 0}, {0, 60, 0}, 0);
    tool.Track({0, 0}, {120, 110, 0}, 0); // the press direction, twenty times as far out
    ExpectPointsEqual(*triangle, {{10, 0, 0}, {30, 0, 0}, {10, 20, 0}});
    EXPECT_EQ(tool.GetStatusText(), "Rotating by 0.00 degrees");
}

TEST(Rotate, GuideIsACircleAroundThePivotWithARadiusTowardsTheMouse) {
    auto triangle = MakeTriangle();
    FakeOverlayCanvas canvas;
    const OverlayPen oldPen = canvas.pen;
    const OverlayBrush oldBrush = canvas.brush;
    Rotate tool;

    tool.DrawOverlay(canvas); // not begun: nothing to draw around
    EXPECT_TRUE(canvas.ellipses.empty());
    EXPECT_TRUE(canvas.lines.empty());

    tool.Begin({0, 0}, {200, 150}, {40, 10, 0}, nullptr, triangle.get());
    tool.DrawOverlay(canvas);
    // Before any movement the radius points at the press, straight right of the pivot.
    tool.Track({0, 0}, {0, 30, 0}, 0);
    tool.DrawOverlay(canvas);

    ASSERT_EQ(canvas.ellipses.size(), 2u);
    for (const auto& e : canvas.ellipses) {
        EXPECT_EQ(e.left, 100);
        EXPECT_EQ(e.top, 50);
        EXPECT_EQ(e.right, 300);
        EXPECT_EQ(e.bottom, 250);
        EXPECT_EQ(e.pen.red, 0);
        EXPECT_EQ(e.pen.green, 0);
        EXPECT_EQ(e.pen.blue, 255);
        EXPECT_EQ(e.pen.width, 1);
        EXPECT_TRUE(e.brush.hollow);
    }
    ASSERT_EQ(canvas.lines.size(), 2u);
    EXPECT_EQ(canvas.lines[0].x0, 200);
    EXPECT_EQ(canvas.lines[0].y0, 150);
    EXPECT_EQ(canvas.lines[0].x1, 300);
    EXPECT_EQ(canvas.lines[0].y1, 150);
    // Up and to the left in the level is up and to the left on screen: 100 * cos 45 degrees is 70.7,
    // truncated towards zero.
    EXPECT_EQ(canvas.lines[1].x0, 200);
    EXPECT_EQ(canvas.lines[1].y0, 150);
    EXPECT_EQ(canvas.lines[1].x1, 130);
    EXPECT_EQ(canvas.lines[1].y1, 80);
    for (const auto& line : canvas.lines) {
        EXPECT_EQ(line.pen.red, 255);
        EXPECT_EQ(line.pen.green, 0);
        EXPECT_EQ(line.pen.blue, 255);
        EXPECT_EQ(line.pen.width, 1);
    }
    // The pen and brush the canvas had are selected back.
    EXPECT_EQ(canvas.pen.red, oldPen.red);
    EXPECT_EQ(canvas.pen.width, oldPen.width);
    EXPECT_EQ(canvas.brush.hollow, oldBrush.hollow);
    EXPECT_EQ(canvas.brush.red, oldBrush.red);
}

TEST(Rotate, EscapeAfterSeveralMovementsRestoresTheEntity) {
    auto triangle = MakeTriangle();
    Rotate tool;
    tool.Begin({0, 0}, {0, 0}, {40, 10, 0}, nullptr, triangle.get());
    tool.Track({0, 0}, {20, 50, 0}, 0);
    tool.Track({0, 0}, {-3, -7, 0}, 0);
    tool.Revert();
    ExpectPointsEqual(*triangle, {{10, 0, 0}, {30, 0, 0}, {10, 20, 0}});
    EXPECT_EQ(triangle->GetPivot(), Vector3(20, 10, 0));
}

} // namespace
