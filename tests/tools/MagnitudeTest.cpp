/*
 * Drives the Magnitude tool through Begin, Track and Revert and checks the width it leaves on the
 * entity. The new width is the width at the press plus the vertical distance from the press point,
 * so the steps do not add up from one Track to the next.
 */
#include "Magnitude.h"
#include "FakeToolView.h"
#include "ToolTestEntities.h"

#include <gtest/gtest.h>

namespace {

TEST(Magnitude, VerticalDragChangesTheWidth) {
    auto road = MakeEntity<Road>({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    road->SetWidth(10.0);
    FakeToolView view;
    Magnitude tool;
    EXPECT_EQ(tool.GetCursor(), CursorShape::SizeNS);
    tool.Begin({0, 0}, {0, 0}, {5, 5, 0}, &view, road.get());

    const struct {
        Vector3 drag;
        double width;
        const char* status;
    } steps[] = {
        {{5, 8, 0}, 13.0, "Changing width by 3.00"},
        {{80, 8, 0}, 13.0, "Changing width by 3.00"}, // horizontal movement has no effect
        {{5, 5, 0}, 10.0, "Changing width by 0.00"},
        {{5, -5, 0}, 0.0, "Changing width by -10.00"},
        {{5, -20.5, 0}, -15.5, "Changing width by -25.50"}, // not clamped
    };
    // All steps share the one Begin at y 5 with width 10: a drag to y 8 gives 10 + 3 = 13, and one
    // to y -20.5 gives 10 - 25.5 = -15.5.
    for (const auto& s : steps) {
        tool.Track({0, 0}, s.drag, 0);
        EXPECT_EQ(road->GetWidth(), s.width) << s.status;
        EXPECT_EQ(tool.GetStatusText(), s.status);
    }
    // One redraw for each of the five steps; Begin must not add another.
    EXPECT_EQ(view.invalidations, 5);
    ExpectPointsEqual(*road, {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    tool.Revert();
    EXPECT_EQ(road->GetWidth(), 10.0);
}

// Only roads have a width of their own, yet a press does not ask: on a polygon the tool still works.
TEST(Magnitude, ApplicableToRoadsOnlyButRunsOnAnything) {
    auto road = MakeEntity<Road>({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 10, 0}});
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    Magnitude tool;
    EXPECT_TRUE(tool.CanUseOn(*road, {0, 0}, {500, 500, 0}, 1.0));
    EXPECT_FALSE(tool.CanUseOn(*polygon, {0, 0}, {1, 1, 0}, 1.0));

    tool.Begin({0, 0}, {0, 0}, {0, 0, 0}, nullptr, polygon.get());
    tool.Track({0, 0}, {0, 2, 0}, 0);
    // The drag adds 2, so the polygon's width counted as 1 at the press.
    EXPECT_EQ(polygon->GetWidth(), 3.0);
}

} // namespace
