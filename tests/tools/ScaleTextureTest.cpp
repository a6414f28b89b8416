/*
 * Checks how ScaleTexture turns horizontal mouse travel since the press into a texture scale,
 * which entities it accepts, and that it leaves an entity without a binding alone. Each Track adds
 * the travel to the scale held at the press, and Revert brings that scale back.
 */
#include "ScaleTexture.h"
#include "FakeToolView.h"
#include "ToolTestEntities.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaleTexture, HorizontalDragChangesTheScaleByOnePer250Units) {
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    AddTexture(*polygon, 1.0);
    FakeToolView view;
    ScaleTexture tool;
    EXPECT_EQ(tool.GetCursor(), CursorShape::SizeWE);
    tool.Begin({0, 0}, {0, 0}, {100, 100, 0}, &view, polygon.get());

    // The scale is the one at the press plus the x travel divided by 250: at x = 125 that is 1 +
    // 25 / 250 = 1.1. The steps share one Begin, so a tool that added to its last result would
    // already show 3.0 at the second step.
    const struct {
        Vector3 drag;
        double scale;
        const char* status;
    } steps[] = {
        {{350, 100, 0}, 2.0, "Texture scale is 2.00"},
        {{350, -900, 0}, 2.0, "Texture scale is 2.00"}, // vertical movement has no effect
        {{-150, 100, 0}, 0.0, "Texture scale is 0.00"},
        {{-400, 100, 0}, -1.0, "Texture scale is -1.00"}, // not clamped
        {{125, 100, 0}, 1.1, "Texture scale is 1.10"},
    };
    for (const auto& s : steps) {
        tool.Track({0, 0}, s.drag, 0);
        EXPECT_NEAR(polygon->GetTexture()->scale, s.scale, 1e-12) << s.status;
        EXPECT_EQ(tool.GetStatusText(), s.status);
    }
    EXPECT_EQ(view.invalidations, 5);
    tool.Revert();
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(polygon->GetTexture(), nullptr);
    EXPECT_EQ(polygon->GetTexture()->scale, 1.0);
}

// A disabled binding is still a binding: its scale can be set up before the texture is switched on.
TEST(ScaleTexture, ApplicableWithAnyBinding) {
    auto bare = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    auto disabled = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    AddTexture(*disabled, 0.5);
    disabled->GetTexture()->enabled = false;
    ScaleTexture tool;
    EXPECT_FALSE(tool.CanUseOn(*bare, {0, 0}, {1, 1, 0}, 1.0));
    EXPECT_TRUE(tool.CanUseOn(*disabled, {0, 0}, {1, 1, 0}, 1.0));

    tool.Begin({0, 0}, {0, 0}, {0, 0, 0}, nullptr, disabled.get());
    tool.Track({0, 0}, {125, 0, 0}, 0);
    // 0.5 at the press plus 125 / 250.
    EXPECT_NEAR(disabled->GetTexture()->scale, 1.0, 1e-12);
    EXPECT_FALSE(disabled->GetTexture()->enabled);
}

TEST(ScaleTexture, WithoutABindingChangesNothingAndSaysNothing) {
    auto polygon = MakeEntity<KVPolygon>({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    FakeToolView view;
    ScaleTexture tool;
    tool.Begin({0, 0}, {0, 0}, {0, 0, 0}, &view, polygon.get());
    tool.Track({0, 0}, {250, 0, 0}, 0);
    EXPECT_EQ(polygon->GetTexture(), nullptr);
    EXPECT_EQ(tool.GetStatusText(), "");
    // Track redraws the view even when the tool had nothing to change.
    EXPECT_EQ(view.invalidations, 1);
    tool.Revert();
    EXPECT_EQ(polygon->GetTexture(), nullptr);
}

} // namespace
