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

} // namespace
