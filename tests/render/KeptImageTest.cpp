#include "RenderFixture.h"

#include "Building.h"
#include "KVPolygon.h"

#include <vector>

namespace {

using KeptPicture = RenderFixture;

// A frame of the same picture of the level with another selection puts the kept picture back and
// outlines the new selection over it: exactly what a frame drawn afresh shows.
TEST_F(KeptPicture, AFrameWithOnlyAnotherSelectionIsTheFrameDrawnAfresh) {
    std::vector<Entity*> all;
    for (int i = 0; i < 12; ++i) {
        const double x = -90.0 + 15.0 * i;
        all.push_back(&Add<Building>({{x, -40, 0}, {x + 9, -40, 0}, {x + 9, -31, 0}, {x, -31, 0}}));
        all.push_back(&Add<Tree>({{x, 20, 0}, {x + 4, 22, 0}}));
        all.push_back(&Add<KVPolygon>({{x, 50, 0}, {x + 0.2, 50, 0}, {x + 0.1, 50.3, 0}}));
    }
    FollowTrees();
    renderer.KeepImages(true);
    const std::vector<Entity*> some(all.begin(), all.begin() + 10);
    Controller().SelectEntities(some, some.front(), false);
    Render();
    Render();
    const std::vector<Entity*> others(all.begin() + 5, all.end());
    Controller().SelectEntities(others, others.back(), false);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Render();
    const std::vector<unsigned> restored = Pixels();

    LevelRenderer fresh;
    fresh.Render(frame, *document, markers);
    EXPECT_EQ(restored, Pixels());
    // Not the picture of the first selection.
    Controller().SelectEntities(some, some.front(), false);
    fresh.Render(frame, *document, markers);
    EXPECT_NE(restored, Pixels());
}

// Frames reached through a series of selections, each XOR-ing over the kept outlined picture what
// changed, are each the frame a renderer draws afresh: outlines that overlap, a pivot cross that moves
// and goes, a selection of one (no outlines, its markers instead) and none, in and out of the outlined
// picture's way.
TEST_F(KeptPicture, FramesThroughChangingSelectionsAreTheFramesDrawnAfresh) {
    std::vector<Entity*> all;
    for (int i = 0; i < 10; ++i) {
        const double x = -80.0 + 14.0 * i;
        all.push_back(&Add<Building>({{x, -40, 0}, {x + 16, -40, 0}, {x + 16, -25, 0}, {x, -25, 0}}));
        all.push_back(&Add<Tree>({{x, 10, 0}, {x + 9, 12, 0}}));
        all.push_back(&Add<KVPolygon>({{x, 40, 0}, {x + 20, 42, 0}, {x + 6, 60, 0}}));
    }
    FollowTrees();
    Controller().SetPivotChoice(PivotChoice::SelectionCentre);
    renderer.KeepImages(true);
    const auto range = [&](std::size_t first, std::size_t last) {
        return std::vector<Entity*>(all.begin() + first, all.begin() + last);
    };
    Controller().SelectEntities(range(0, 12), all[0], false);
    Render();
    Render();
    const std::vector<std::vector<Entity*>> series = {range(0, 13), range(1, 13), range(1, 30), range(3, 29),
                                                      range(3, 4),  range(3, 20), range(0, 0),  range(4, 20),
                                                      range(4, 21), range(5, 22)};
    for (std::size_t step = 0; step < series.size(); ++step) {
        const std::vector<Entity*>& selected = series[step];
        if (selected.empty()) {
            Controller().SelectNone();
        } else {
            Controller().SelectEntities(selected, selected.front(), false);
        }
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Render();
        const std::vector<unsigned> kept = Pixels();
        LevelRenderer fresh;
        MarkerState freshMarkers;
        fresh.Render(frame, *document, freshMarkers);
        EXPECT_EQ(kept, Pixels()) << "after step " << step;
    }
}

} // namespace
