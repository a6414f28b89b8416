#include "RenderFixture.h"

#include "Building.h"
#include "CommandIds.h"
#include "KVPolygon.h"
#include "Road.h"
#include "Sign.h"
#include "Tree.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

class Picking : public RenderFixture {
protected:
    // The client point of a level position under the first projection.
    ClientPoint At(int x, int y) const {
        const OrthoProjection& p = frame.camera.GetProjection();
        return {x - static_cast<int>(p.left), frame.camera.clientHeight - (y - static_cast<int>(p.bottom))};
    }
    Entity* PickAt(int x, int y) { return renderer.PickEntity(frame, *document, At(x, y)); }

    // The first name GL's selection reports for the 2 by 2 pick square at a client point, or -1.
    int SelectedName(ClientPoint p) const {
        GLuint buffer[4096];
        glSelectBuffer(4096, buffer);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glRenderMode(GL_SELECT);
        glLoadIdentity();
        // Multiplied in before the orthographic projection, so that the 2 by 2 square is enlarged
        // to fill the clip volume and whatever survives clipping is a hit. OpenGL counts window y
        // from the bottom, so the client y is turned over.
        gluPickMatrix(p.x, frame.camera.clientHeight - p.y, 2, 2, viewport);
        const BoundingBox& box = frame.camera.viewBox;
        gluOrtho2D(box.left, box.right, box.bottom, box.top);
        glMatrixMode(GL_MODELVIEW);
        glInitNames();
        // Gives the name stack an entry, because glLoadName on an empty stack is an error.
        glPushName(0);
        for (int i = document->GetEntityCount() - 1; i >= 0; --i) {
            document->GetEntityAt(i)->Draw(1);
        }
        // Leaving selection mode returns the number of hit records, or -1 if they overflowed the
        // buffer; the loop below then does not run and the result is -1.
        const int n = glRenderMode(GL_RENDER);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        int name = -1;
        // A record holds its count of names, the least and greatest depth, then the names. The
        // first name is thus at i + 3, and a record with one name takes 4 entries. Overwriting
        // name leaves that of the last record, the topmost hit.
        for (int r = 0, i = 0; r < n; ++r) {
            name = static_cast<int>(buffer[i + 3]);
            i += 3 + static_cast<int>(buffer[i]);
        }
        return name;
    }
};

} // namespace

TEST_F(Picking, TheEntityOnTopIsFoundAndMovingItDownShowsTheOther) {
    KVPolygon& lower = Add<KVPolygon>({{-50, -50, 0}, {20, -50, 0}, {20, 20, 0}, {-50, 20, 0}});
    // The 0 puts this polygon in front of the first. They overlap from -20 to 20 in both
    // directions, so (0, 0) lies in both, while (-40, -40) and (40, 40) lie in one each.
    KVPolygon& upper = Add<KVPolygon>({{-20, -20, 0}, {50, -20, 0}, {50, 50, 0}, {-20, 50, 0}}, 0);
    EXPECT_EQ(PickAt(0, 0), &upper);
    EXPECT_EQ(PickAt(-40, -40), &lower);
    EXPECT_EQ(PickAt(40, 40), &upper);
    EXPECT_EQ(PickAt(80, 0), nullptr);
    document->ChangeDrawingOrder(MoveToBottom, &upper);
    EXPECT_EQ(PickAt(0, 0), &lower);
    std::vector<unsigned> hits;
    EXPECT_EQ(renderer.Pick(frame, *document, At(0, 0), hits), 2);
    EXPECT_EQ(hits, (std::vector<unsigned>{0, 1}));
}

TEST_F(Picking, AStackOfFortyFindsTheTop) {
    for (int i = 0; i < 40; ++i) {
        Add<Building>({{-30, -30, 0}, {30, 30, 0}});
    }
    std::vector<unsigned> hits;
    // x = 30 is the right edge shared by the forty identical outlines, so the count must be the
    // full 40.
    EXPECT_EQ(renderer.Pick(frame, *document, At(30, 0), hits), 40);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), 0u);
    EXPECT_EQ(PickAt(-30, 10), document->GetEntityAt(0));
    // Only the outline is drawn, so the middle finds nothing.
    EXPECT_EQ(PickAt(0, 0), nullptr);
}

// The reach is half the picking width plus one pixel for the pick square: width 12 gives 6 + 1 = 7
// and width 16 gives 8 + 1 = 9. Lines of width 2 reach 6, as if they were 10 wide.
TEST_F(Picking, OutlinesAreHitAcrossTheirPickingWidth) {
    struct Case {
        const char* what;
        double width;
        int reach; // the farthest client-pixel distance from the line that still hits
    };
    // The pick square reaches one pixel beyond the pointer.
    for (const Case& c : {Case{"thin building", 2.0, 6}, Case{"wide building", 12.0, 7}, Case{"sign", 2.0, 6},
                          Case{"wide sign", 16.0, 9}, Case{"tree", 0.0, 6}, Case{"large tree", 0.0, 6}}) {
        document->DeleteContents();
        document->OnNewDocument();
        Entity* e = nullptr;
        if (std::string(c.what).find("building") != std::string::npos) {
            e = &Add<Building>({{-60, -20, 0}, {60, 20, 0}});
        } else if (std::string(c.what).find("sign") != std::string::npos) {
            e = &Add<Sign>({{-60, 20, 0}, {60, 20, 0}});
        } else if (std::string(c.what) == "tree") {
            // Centre 20 below the line y = 20 through the top of the ring.
            e = &Add<Tree>({{0, -20, 0}, {0, 20, 0}});
        } else {
            // Of the ring only what crosses the view is kept.
            e = &Add<Tree>({{0, 20 - 1e5, 0}, {0, 20, 0}});
        }
        // A width of 0 marks the trees, which keep the width they were created with.
        if (c.width > 0) {
            e->SetWidth(c.width);
        }
        // The tested line passes through (0, 20) in each case. The first two picks fix the upper
        // limit to the pixel, and the third checks the reach below the line.
        EXPECT_EQ(PickAt(0, 20 + c.reach), e) << c.what;
        EXPECT_EQ(PickAt(0, 20 + c.reach + 1), nullptr) << c.what;
        EXPECT_EQ(PickAt(0, 20 - c.reach), e) << c.what;
    }
}

TEST_F(Picking, TheSelectionsDiscsLieOnTop) {
    Sign& sign = Add<Sign>({{-40, -30, 0}, {40, -30, 0}});
    // Lies on top and covers the sign entirely, so a pick that returns the sign must come from its
    // discs.
    KVPolygon& cover = Add<KVPolygon>({{-80, -80, 0}, {80, -80, 0}, {80, 80, 0}, {-80, 80, 0}}, 0);
    Controller().SelectTool(CommandTranslate);
    Controller().SelectEntity(&sign);
    // The disc is a ring of radius 2: two pixels beside a control point it is under the pointer,
    // on the point itself the square inside the ring misses it.
    EXPECT_EQ(PickAt(42, -30), &sign);
    EXPECT_EQ(PickAt(-40, -28), &sign);
    // Halfway between the two points there is a disc as well.
    EXPECT_EQ(PickAt(0, -28), &sign);
    EXPECT_EQ(PickAt(-40, -30), &cover);
    EXPECT_EQ(PickAt(20, 20), &cover);
    Controller().SelectEntity(nullptr);
    EXPECT_EQ(PickAt(42, -30), &cover);
}

TEST_F(Picking, FillsAreFoundWhereGlSelectionFindsThem) {
    // Off the pixel lattice, so that no corner of a pick square lies exactly on an edge.
    Add<Road>({{-90.3, -70.1, 0},
               {-40.2, 30.3, 0},
               {10.1, -60.2, 0},
               {80.4, 20.3, 0},
               {70.2, 60.1, 0},
               {30.3, 75.2, 0},
               {-60.1, 50.4, 0}});
    // The outline crosses itself: the side from the second to the third point cuts the one from
    // the last back to the first.
    Add<KVPolygon>({{-80.2, 40.1, 0}, {-30.3, 70.2, 0}, {-60.1, 10.3, 0}, {-20.4, -10.2, 0}});
    Add<KVPolygon>({{30.1, 30.3, 0}, {90.2, 40.4, 0}, {60.3, 75.1, 0}}, 0);
    Add<Road>({{-100.2, 0.3, 0}, {-60.1, 0.3, 0}, {-20.3, 0.3, 0}, {-10.1, -80.2, 0}}, 1);
    // SelectedName reads GL_VIEWPORT for its pick matrix, so the viewport has to match the client
    // area before the scan.
    glViewport(0, 0, frame.camera.clientWidth, frame.camera.clientHeight);
    int found = 0;
    for (int y = 0; y < frame.camera.clientHeight; y += 3) {
        for (int x = 0; x < frame.camera.clientWidth; x += 3) {
            Entity* e = renderer.PickEntity(frame, *document, {x, y});
            const int expected = SelectedName({x, y});
            ASSERT_EQ(e ? e->pickIndex.value : -1, expected) << x << "," << y;
            found += e != nullptr;
        }
    }
    // Guards against a scan that agrees merely because both methods find nothing.
    EXPECT_GT(found, 500);
}

TEST_F(Picking, AtAnyZoomFillsAreFoundWhereGlSelectionFindsThemAndDiscsKeepTheirPixels) {
    Add<Road>({{-90.3, -70.1, 0}, {-40.2, 30.3, 0}, {10.1, -60.2, 0}, {80.4, 20.3, 0}});
    Add<KVPolygon>({{-80.2, 40.1, 0}, {-30.3, 70.2, 0}, {-60.1, 10.3, 0}, {-20.4, -10.2, 0}}, 0);
    Add<KVPolygon>({{30.1, 30.3, 0}, {90.2, 40.4, 0}, {60.3, 75.1, 0}}, 0);
    glViewport(0, 0, frame.camera.clientWidth, frame.camera.clientHeight);
    for (const double zoom : {0.37, 1.25, 3.0}) {
        frame.camera.ZoomAbout(zoom, {60, 50});
        int found = 0;
        for (int y = 0; y < frame.camera.clientHeight; y += 4) {
            for (int x = 0; x < frame.camera.clientWidth; x += 4) {
                Entity* e = renderer.PickEntity(frame, *document, {x, y});
                const int expected = SelectedName({x, y});
                ASSERT_EQ(e ? e->pickIndex.value : -1, expected) << zoom << ": " << x << "," << y;
                found += e != nullptr;
            }
        }
        // Lower than in the scan above, as a step of 4 samples fewer points and zooming changes
        // how many pixels the shapes cover.
        EXPECT_GT(found, 50) << zoom;
    }

    // The selection's ring keeps its radius of 2 pixels: 2 pixels beside a point it is hit, 4 not.
    Sign& sign = Add<Sign>({{-40, -30, 0}, {40, -30, 0}}, 0);
    Add<KVPolygon>({{-300, -300, 0}, {300, -300, 0}, {300, 300, 0}, {-300, 300, 0}}, 0);
    Controller().SelectTool(CommandTranslate);
    Controller().SelectEntity(&sign);
    for (const double zoom : {0.25, 4.0}) {
        frame.camera.ZoomAboutCentre(zoom);
        frame.camera.CentreOn({-40, -30, 0});
        ClientPoint p;
        // The camera is asked for the client position, because At does not hold after zooming.
        ASSERT_TRUE(frame.camera.LevelToClient({-40, -30, 0}, p));
        EXPECT_EQ(renderer.PickEntity(frame, *document, {p.x, p.y - 2}), &sign) << zoom;
        // The ring's radius of 2 plus one pixel of the pick square makes 3, so 5 pixels away is
        // clear of it.
        EXPECT_NE(renderer.PickEntity(frame, *document, {p.x, p.y - 5}), &sign) << zoom;
    }
}

TEST_F(Picking, AfterPanningTheEntityUnderThePointerIsFound) {
    KVPolygon& polygon = Add<KVPolygon>({{300, 300, 0}, {340, 300, 0}, {320, 340, 0}});
    EXPECT_EQ(renderer.PickEntity(frame, *document, {125, 85 - 20}), nullptr);
    // The drag moves the picture 240 pixels left and 240 down, so the polygon, which spans 300 to
    // 340 in both directions, appears where 60 to 100 was. The client point picked stays the same.
    frame.camera.Pan({0, 0}, {-240, 240});
    EXPECT_EQ(renderer.PickEntity(frame, *document, {125, 85 - 20}), &polygon);
}

TEST_F(Picking, AnEmptyLevelOrNoControllerFindsNothing) {
    // The leftover 7 shows that Pick empties the vector even when it finds nothing.
    std::vector<unsigned> hits{7};
    EXPECT_EQ(renderer.Pick(frame, *document, {10, 10}, hits), 0);
    EXPECT_TRUE(hits.empty());
    Add<KVPolygon>({{-80, -80, 0}, {80, -80, 0}, {80, 80, 0}});
    document->DeleteContents();
    EXPECT_EQ(renderer.Pick(frame, *document, {100, 100}, hits), 0);
}

TEST_F(Picking, WhatLiesBeyondTheDrawableRangeIsAMarkerAtTheViewsEdgeThatPicksFindFirst) {
    KVPolygon& ground = Add<KVPolygon>({{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}});
    ground.SetColour({0, 0, 1});
    Tree& east = Add<Tree>({{1e300, 0, 0}, {1e300, 10, 0}});
    east.SetColour({1, 0, 0});
    Sign& southWest = Add<Sign>({{-1e300, -1e300, 0}, {-1e300, -1e300 + 1e290, 0}});
    southWest.SetColour({0, 1, 0});
    // Zoomed out a road narrower than a pixel is drawn as a hairline: it gets the same marker.
    Road& north = Add<Road>({{-3e299, 1e300, 0}, {-1e299, 1e300, 0}, {1e299, 1e300, 0}, {3e299, 1e300, 0}});
    north.SetColour({1, 1, 0});
    north.SetWidth(20);
    FollowTrees();
    frame.drawGrid = false;
    const int w = frame.camera.clientWidth;
    const int h = frame.camera.clientHeight;
    for (const double zoom : {1.0, 1.0 / 1000}) {
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (keep ? ", kept" : ", fresh"));
            renderer.KeepGeometry(keep);
            frame.camera = ViewCamera();
            frame.camera.Resize(w, h);
            frame.camera.ZoomAboutCentre(zoom);
            Render();
            // Each a white frame round its colour, as far towards the entity as the view reaches.
            const ClientPoint eastAt{w - 5, h / 2};
            const ClientPoint southWestAt{4, h - 5};
            const ClientPoint northAt{w / 2, 4};
            for (const auto& [at, colour] : {std::pair{eastAt, 0xFF0000u}, std::pair{southWestAt, 0x00FF00u},
                                             std::pair{northAt, 0xFFFF00u}}) {
                EXPECT_EQ(Client(at.x, at.y), colour);
                EXPECT_EQ(Client(at.x + 3, at.y - 3), colour);
                EXPECT_EQ(Client(at.x - 4, at.y + 4), 0xFFFFFFu);
                EXPECT_EQ(Client(at.x + 4, at.y - 4), 0xFFFFFFu);
            }
            // The level itself is drawn as ever: in full, under the markers that reach it (the north one
            // whole, four columns of the two at the sides), or zoomed out as the one pixel it covers.
            const std::vector<unsigned> pixels = Pixels();
            EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x0000FFu),
                      zoom == 1.0 ? 200 * h - 81 - 2 * 4 * 9 : 1);
            renderer.KeepGeometry(true);
            EXPECT_EQ(renderer.PickEntity(frame, *document, eastAt), &east);
            EXPECT_EQ(renderer.PickEntity(frame, *document, {southWestAt.x - 4, southWestAt.y + 4}),
                      &southWest);
            EXPECT_EQ(renderer.PickEntity(frame, *document, northAt), &north);
            EXPECT_EQ(renderer.PickEntity(frame, *document, {eastAt.x - 6, eastAt.y}),
                      zoom == 1.0 ? &ground : nullptr);
        }
    }
}

// A rectangle dragged to the left takes what its pixels reach of the pictures as drawn, not of their
// bounds; one dragged to the right only what lies wholly inside it.
TEST_F(Picking, SelectionRectanglesTakeDrawnShapesWhenCrossingAndWholeExtentsOtherwise) {
    Road& road = Add<Road>({{-80, -60, 0}, {-60, -40, 0}, {-40, -20, 0}, {-20, 0, 0}});
    road.SetWidth(6);
    Add<Tree>({{40, 40, 0}, {60, 40, 0}});
    Add<KVPolygon>({{0, -60, 0}, {60, -60, 0}, {0, 0, 0}});
    FollowTrees();
    const auto taken = [&](int left, int bottom, int right, int top, bool crossing) {
        std::vector<int> positions;
        renderer.EntitiesInRectangle(frame, *document, At(left, top), At(right, bottom), crossing, positions);
        return positions;
    };
    struct Case {
        int left, bottom, right, top;
        bool crossing;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Within the bounds of each, away from its picture: the road's bend side, the circle's
        // corner, the triangle's open corner.
        {-80, -10, -70, 0, true, {}},
        {57, 57, 62, 62, true, {}},
        {50, -8, 58, 0, true, {}},
        // Over the pictures.
        {-52, -32, -48, -28, true, {0}},
        {55, 36, 62, 44, true, {1}},
        {2, -58, 6, -54, true, {2}},
        {-100, -80, 100, 80, true, {0, 1, 2}},
        // Wholly inside, or not.
        {15, 15, 65, 65, false, {1}},
        {25, 15, 65, 65, false, {}},
        {-100, -80, 100, 80, false, {0, 1, 2}},
        {-52, -32, -48, -28, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(taken(c.left, c.bottom, c.right, c.top, c.crossing), c.expected)
            << c.left << " " << c.bottom << " " << c.right << " " << c.top << " crossing " << c.crossing;
    }
}

// What a pick looks at near a point, through the index: only what may be drawn there.
TEST_F(Picking, TheEntitiesNearAPointAreWhatMayBeDrawnThere) {
    Add<Building>({{-30, -30, 0}, {30, 30, 0}});
    Add<Building>({{50, 50, 0}, {70, 60, 0}});
    Add<Tree>({{0, 0, 0}, {10, 0, 0}});
    std::vector<int> near;
    renderer.EntitiesNear(frame, *document, At(0, 0), near);
    EXPECT_EQ(near, (std::vector<int>{0, 2}));
    renderer.EntitiesNear(frame, *document, At(60, 55), near);
    EXPECT_EQ(near, (std::vector<int>{1}));
}
