#define GL_GLEXT_PROTOTYPES
#include "RenderFixture.h"

#include "Building.h"
#include "CommandIds.h"
#include "DrawnColour.h"
#include "GridDrawing.h"
#include "KVPolygon.h"
#include "LevelText.h"
#include "Road.h"
#include "RoadMesh.h"
#include "Sign.h"
#include "Tree.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <set>

namespace {

// The clear colour 0.2 and the line greys 0.35, 1.0 and 0.7 as bytes: 0.2 * 255 = 51 = 0x33 and
// 0.35 * 255 = 89.25, which rounds to 0x59. The last, 178.5, lies halfway between two bytes, which
// is why grid colours are compared with Near.
constexpr unsigned kBackground = 0x333333;
constexpr unsigned kGrey = 0x595959;
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kLightGrey = 0xB3B3B3;

class Rendering : public RenderFixture {
protected:
    explicit Rendering(bool depth = false) : RenderFixture(210, 170, depth) {}

    // GL rounds colours to 8 bits from single precision: 0.7 may give 178 or 179.
    static bool Near(unsigned a, unsigned b) {
        // Each channel is compared by itself. The packed values can't simply be subtracted,
        // because a step of one in red changes the number by 65536.
        return std::abs(Red(a) - Red(b)) <= 1 && std::abs(Green(a) - Green(b)) <= 1 &&
               std::abs(Blue(a) - Blue(b)) <= 1;
    }
    // A line at an integer level coordinate lies on a pixel boundary: either neighbour may show it.
    bool VerticalLineAt(double x, double y, unsigned colour) const {
        // With the left edge at -105, a line at x = 25 is the boundary at 130: x - 0.5 reads pixel
        // 129 and x + 0.5 reads pixel 130. Choose y away from the horizontal lines, or a crossing
        // line may be read instead.
        return Near(Level(x - 0.5, y), colour) || Near(Level(x + 0.5, y), colour);
    }
    bool HorizontalLineAt(double x, double y, unsigned colour) const {
        return Near(Level(x, y - 0.5), colour) || Near(Level(x, y + 0.5), colour);
    }

    // The grid exactly as the lines are defined: runs from the axes by repeated addition.
    void ReferenceGrid(double s) const {
        // The limits come from the view box in level units, while the current GL matrix decides
        // the scale, so a caller with a zoom other than 1 has to apply glScaled around the call.
        // The framebuffer must have been cleared first, since only lines are drawn here.
        const BoundingBox& b = frame.camera.viewBox;
        glBegin(GL_LINES);
        const auto line = [](bool vertical, double at, double from, double to, double grey) {
            glColor3d(grey, grey, grey);
            if (vertical) {
                glVertex2d(at, from);
                glVertex2d(at, to);
            } else {
                glVertex2d(from, at);
                glVertex2d(to, at);
            }
        };
        // One run goes from the axis outwards to the view's edge. With step 25 and limit 105 it
        // draws 0, 25, 50, 75 and 100, stops at 125 and draws 125 - 25 = 100 again in light grey.
        // The body runs before the test, so the axis is drawn even when the step exceeds the
        // limit; then v - step is 0 and the axis itself turns light grey. The number of lines
        // grows as limit / step, so this suits moderate steps only.
        const auto run = [&](bool vertical, double step, double limit, double from, double to) {
            double v = 0.0;
            do {
                line(vertical, v, from, to, v == 0.0 ? 1.0 : 0.35);
                v += step;
            } while (step > 0 ? v <= limit : v >= limit);
            line(vertical, v - step, from, to, 0.7);
        };
        // A side of the axis that the view does not reach gets no run. The order of the four runs
        // is part of the definition: lines overwrite each other where they cross, so horizontal
        // lines win over vertical ones, and tests that demand zero differences depend on the
        // renderer giving the same winner at each crossing.
        if (b.right >= 0) {
            run(true, s, b.right, b.bottom, b.top);
        }
        if (b.left <= 0) {
            run(true, -s, b.left, b.bottom, b.top);
        }
        if (b.bottom <= 0) {
            run(false, -s, b.bottom, b.left, b.right);
        }
        if (b.top >= 0) {
            run(false, s, b.top, b.left, b.right);
        }
        glEnd();
    }

    // Draws each entity through its own Draw, one after the other, as the standard that the
    // renderer's batched drawing has to match. It clears the framebuffer and leaves its own
    // picture there, so the picture to compare with must be read before it runs. It draws no grid
    // and no markers; tests using it switch the grid off.
    std::vector<unsigned> ReferencePass() const {
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The entities draw with the renderer's own texture objects, so both pictures sample the
        // same images. The cast is needed because this method is const and so sees the renderer as
        // const. The binder has to stay in scope until the last entity has drawn.
        const UseTextureBinder textures(&const_cast<LevelRenderer&>(renderer).Textures());
        glPushMatrix();
        glScaled(frame.camera.zoom, frame.camera.zoom, 1.0);
        // From the last entity to the first: index 0 is drawn last and so lies on top of the
        // others.
        for (int i = document->GetEntityCount() - 1; i >= 0; --i) {
            document->GetEntityAt(i)->Draw(0);
        }
        glPopMatrix();
        return Pixels();
    }

    // count mixed entities of every kind, some textured, spread over extent x extent units around the
    // origin: enough that frames look them up in cells.
    void Scatter(int count, double extent) {
        // The seed is fixed, so a level of the same count and extent comes out the same in each
        // run and a failure can be repeated. Entities are appended, so in an empty document the
        // loop index is also the document index, which tests use to choose one.
        std::mt19937 random(5);
        std::uniform_real_distribution<double> at(-extent / 2, extent / 2);
        std::uniform_real_distribution<double> size(3.0, 80.0);
        const Texture* brick = library->FindTexture("brick.bmp");
        for (int i = 0; i < count; ++i) {
            const double x = at(random);
            const double y = at(random);
            const double r = size(random);
            Entity* e = nullptr;
            switch (i % 5) {
            case 0:
                e = &Add<KVPolygon>({{x, y, 0}, {x + r, y, 0}, {x + r * 0.3, y + r, 0}});
                break;
            case 1:
                e = &Add<Road>({{x, y, 0}, {x + r, y + r, 0}, {x + 2 * r, y - r, 0}, {x + 3 * r, y, 0}});
                e->SetWidth(r / 2);
                break;
            case 2:
                e = &Add<Building>({{x, y, 0}, {x + r, y + r / 2, 0}});
                e->SetWidth(1 + i % 6);
                break;
            case 3:
                e = &Add<Sign>({{x, y, 0}, {x + r, y - r / 3, 0}});
                break;
            default:
                e = &Add<Tree>({{x, y, 0}, {x + r, y + r / 4, 0}});
                break;
            }
            // Kinds repeat every 5 entities and textures every 7. The two have no common factor,
            // so each kind gets its share: 0 is a textured polygon, 7 a building, 14 a tree, 21 a
            // road and 28 a sign. If the texture isn't found the level is merely left plain.
            if (i % 7 == 0 && brick) {
                auto binding = std::make_unique<TextureBinding>();
                binding->texture = brick;
                binding->scale = 1.0 + i % 3;
                e->SetTexture(std::move(binding));
            }
        }
    }

    // At 0.1 pixels a unit: a large polygon, a row of polygons a third of a pixel wide and a road half
    // a pixel wide, all placed between pixel centres, where full detail draws nothing of them.
    void ExpectWhatIsSmallerThanAPixelDrawnAsThePixelItCovers() {
        frame.drawGrid = false;
        KVPolygon& large = Add<KVPolygon>({{-600, -400, 0}, {-200, -400, 0}, {-200, 0, 0}, {-600, 0, 0}});
        large.SetColour({0, 0, 1});
        std::vector<Entity*> small;
        for (int i = 0; i < 10; ++i) {
            const double x = 80.0 * i + 6;
            KVPolygon& p =
                Add<KVPolygon>({{x, 506, 0}, {x + 3.5, 506, 0}, {x + 3.5, 509.5, 0}, {x, 509.5, 0}});
            p.SetColour({1, 0.1 * i, 0});
            small.push_back(&p);
        }
        Road& road = Add<Road>({{-903, 609, 0}, {-703, 609, 0}, {-503, 609, 0}, {-303, 609, 0}});
        road.SetWidth(5);
        road.SetColour({0, 1, 0});
        frame.camera.ZoomAboutCentre(0.1);
        ClientPoint point;
        // The client point of the pixel that holds a level position.
        const auto pixelOf = [&](const Vector3& p) { EXPECT_TRUE(frame.camera.LevelToClient(p, point)); };

        renderer.ReduceDetail(false);
        Render();
        const std::vector<unsigned> full = Pixels();
        renderer.ReduceDetail(true);
        Render();
        const std::vector<unsigned> reduced = Pixels();

        // Each small polygon is the pixel that holds its centre, in its colour.
        std::vector<bool> mayDiffer(full.size(), false);
        const auto allow = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = x + dx;
                    const int py = gl.Height() - 1 - (y + dy);
                    if (px >= 0 && py >= 0 && px < gl.Width() && py < gl.Height()) {
                        mayDiffer[static_cast<std::size_t>(py) * gl.Width() + px] = true;
                    }
                }
            }
        };
        for (Entity* e : small) {
            pixelOf({e->GetPoint(0).x + 1.75, 507.75, 0});
            const Vector3 c = e->GetColour();
            EXPECT_TRUE(Near(Client(point.x, point.y),
                             unsigned(std::lround(c.x * 255)) << 16 | unsigned(std::lround(c.y * 255)) << 8))
                << e->GetName();
            allow(point.x, point.y);
            EXPECT_EQ(renderer.PickEntity(frame, *document, point), e);
        }
        // The road is a line of one pixel along its centre.
        for (double x = -900; x <= -320; x += 10) {
            pixelOf({x, 609, 0});
            EXPECT_EQ(Client(point.x, point.y), 0x00FF00u) << x;
            allow(point.x, point.y);
        }
        pixelOf({-600, 609, 0});
        EXPECT_EQ(renderer.PickEntity(frame, *document, point), &road);
        // Nothing else changes.
        int differences = 0;
        for (std::size_t i = 0; i < full.size(); ++i) {
            if (full[i] != reduced[i]) {
                ++differences;
                EXPECT_TRUE(mayDiffer[i]) << i % gl.Width() << "," << gl.Height() - 1 - int(i / gl.Width());
            }
        }
        EXPECT_GT(differences, 60);

        // At one pixel a unit or more everything is drawn in full.
        for (const double zoom : {1.0, 1.25}) {
            frame.camera.ZoomAboutCentre(zoom);
            frame.camera.CentreOn({400, 500, 0});
            renderer.ReduceDetail(false);
            Render();
            const std::vector<unsigned> plain = Pixels();
            renderer.ReduceDetail(true);
            Render();
            EXPECT_EQ(Differences(Pixels(), plain), 0) << zoom;
        }
    }

    // Counts positions whose packed colours differ at all, with no tolerance. Both pictures must
    // have the same size, as the loop runs over the first and indexes the second.
    static int Differences(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            n += a[i] != b[i];
        }
        return n;
    }
};

} // namespace

TEST_F(Rendering, GridHasWhiteAxesAndLightGreyOutermostLines) {
    Render();
    // 210 by 170: lines at x = -100 .. 100 and y = -75 .. 75.
    EXPECT_EQ(Level(12.5, 12.5), kBackground);
    EXPECT_TRUE(VerticalLineAt(0, 12.5, kWhite));
    EXPECT_TRUE(HorizontalLineAt(12.5, 0, kWhite));
    for (double x : {25.0, 50.0, 75.0, -25.0, -50.0, -75.0}) {
        EXPECT_TRUE(VerticalLineAt(x, 12.5, kGrey)) << x;
    }
    EXPECT_TRUE(VerticalLineAt(100, 12.5, kLightGrey));
    EXPECT_TRUE(VerticalLineAt(-100, 12.5, kLightGrey));
    EXPECT_TRUE(HorizontalLineAt(12.5, 75, kLightGrey));
    EXPECT_TRUE(HorizontalLineAt(12.5, -75, kLightGrey));
    EXPECT_TRUE(HorizontalLineAt(12.5, 50, kGrey));
}

// The runs still start at the axes, far outside this view, so only the ends away from the origin
// carry the light-grey line. That is why 1e6 + 100 is light grey while 1e6 - 100, an ordinary line
// on the way, is grey.
TEST_F(Rendering, GridFarFromTheOriginStillShowsEveryLine) {
    frame.camera.MoveBy(Vector3(1e6, 2e6, 0));
    Render();
    EXPECT_TRUE(VerticalLineAt(1e6 + 25, 2e6 + 12.5, kGrey));
    EXPECT_TRUE(VerticalLineAt(1e6 + 100, 2e6 + 12.5, kLightGrey));
    EXPECT_TRUE(VerticalLineAt(1e6 - 100, 2e6 + 12.5, kGrey));
    EXPECT_TRUE(HorizontalLineAt(1e6 + 12.5, 2e6 + 75, kLightGrey));
    EXPECT_TRUE(HorizontalLineAt(1e6 + 12.5, 2e6 - 75, kGrey));
}

// Below a step of 1 several lines share a pixel and the one drawn last gives its colour, so the
// renderer may leave lines out only if the result stays the same. Even step 0.07, some 1500 lines
// to the right of the axis, has to match exactly. The plain glClear uses the clear colour the
// frame has left behind.
TEST_F(Rendering, GridOfAnyStepIsThePictureOfItsLines) {
    for (double step : {25.0, 7.5, 2.5, 1.0, 0.75, 0.3, 0.07}) {
        frame.camera.gridStep = step;
        Render();
        const std::vector<unsigned> drawn = Pixels();
        glClear(GL_COLOR_BUFFER_BIT);
        ReferenceGrid(step);
        EXPECT_EQ(Differences(drawn, Pixels()), 0) << step;
    }
}

TEST_F(Rendering, ZoomedGridsKeepEveryKthLineAtLeastEightPixelsApart) {
    // The factor is the first of 1, 2, 5, 10, 20 and so on that brings the lines to 8 pixels or
    // more. At 3.9 a factor of 2 gives only 7.8, so 5 is needed; at 1.6 a factor of 5 gives
    // exactly 8 and is enough. A spacing of 0, which no factor can widen, gives 1.
    const std::pair<double, double> thinning[] = {{8, 1},    {7.99, 2}, {4, 2},     {3.9, 5},    {1.6, 5},
                                                  {1.5, 10}, {0.4, 20}, {0.16, 50}, {0.08, 100}, {0, 1}};
    for (const auto& [spacing, k] : thinning) {
        EXPECT_EQ(GridThinning(spacing), k) << spacing;
    }
    // The member drawn is the step that remains after thinning, in level units. With step 1 at
    // zoom 3 lines lie 3 pixels apart, so every fifth is kept; step 25 at zoom 0.32 is exactly 8
    // pixels and sits on the limit where nothing is thinned.
    struct Case {
        double zoom, step, drawn;
    };
    // 25 units at 0.2 pixels a unit lie 5 pixels apart: every second line; at 0.01, 0.25 pixels: every
    // fiftieth. Lines 8 or more pixels apart are all drawn.
    for (const Case& c : {Case{0.2, 25, 50}, Case{0.01, 25, 1250}, Case{0.5, 25, 25}, Case{3.0, 1, 5},
                          Case{1.25, 25, 25}, Case{0.32, 25, 25}}) {
        frame.camera.gridStep = c.step;
        frame.camera.ZoomAboutCentre(c.zoom);
        Render();
        const std::vector<unsigned> drawn = Pixels();
        glClear(GL_COLOR_BUFFER_BIT);
        glPushMatrix();
        glScaled(c.zoom, c.zoom, 1.0);
        ReferenceGrid(c.drawn);
        glPopMatrix();
        EXPECT_EQ(Differences(drawn, Pixels()), 0) << c.zoom;
        // Snapping keeps the grid step.
        EXPECT_EQ(frame.camera.SnapToGrid({c.step * 1.2, 0, 0}).x, c.step) << c.zoom;
    }
}

// A line-by-line loop would not get through these: at 1e-9 a single pixel holds a thousand million
// lines, and 1e-300 added to 12.5 leaves 12.5 unchanged, so a running sum would stand still.
// Returning from Render is half of the test; the other half is that pixels full of lines read as
// grey.
TEST_F(Rendering, GridOfAVanishingStepFinishesAndReadsGrey) {
    for (double step : {1e-9, 1e-14, 1e-300}) {
        frame.camera.gridStep = step;
        Render();
        EXPECT_EQ(Level(12.5, 12.5), kGrey) << step;
        EXPECT_EQ(Level(-60.5, -40.5), kGrey) << step;
    }
}

// Keeps the cost of a frame tied to the size of the view and not to the grid step. Nothing is
// added to the document, so the count is that of the grid. Asking for the query result waits until
// GL has finished counting.
TEST_F(Rendering, GridIssuesAtMostALinePerPixelColumnAndRow) {
    // The lines GL is given, counted before clipping.
    GLuint query = 0;
    glGenQueries(1, &query);
    const auto linesIssued = [&] {
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        Render();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint lines = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &lines);
        return static_cast<int>(lines);
    };
    // Each of the four runs may add its axis line, its first line (in the axis pixel when the step is
    // tiny), its light-grey line and one at its far edge to a line per column or row.
    const int bound = frame.camera.clientWidth + frame.camera.clientHeight + 16;
    for (double step : {25.0, 1.0, 0.999, 0.5, 0.3, 1e-9, 1e-14, 1e-300}) {
        frame.camera.gridStep = step;
        EXPECT_LE(linesIssued(), bound) << step;
    }
    // Far from the origin the runs start just before the view.
    frame.camera.MoveBy(Vector3(1e7, -3e9, 0));
    for (double step : {25.0, 1.0, 0.3, 1e-9}) {
        frame.camera.gridStep = step;
        EXPECT_LE(linesIssued(), bound) << step;
    }
    glDeleteQueries(1, &query);
}

// The two probes at 5.5 and 14.5 enclose half the default width: the road has to reach past the
// first and stop before the second. Both are taken near x = 0, in the middle stretch between the
// second and third points.
TEST_F(Rendering, RoadShowsItsColourOnItsStrip) {
    frame.drawGrid = false;
    Add<Road>({{-60, 0, 0}, {-20, 0, 0}, {20, 0, 0}, {60, 0, 0}});
    Render();
    const unsigned c = Level(0.5, 5.5);
    EXPECT_NEAR(Red(c), 255, 1);
    EXPECT_NEAR(Green(c), 128, 1);
    EXPECT_NEAR(Blue(c), 64, 1);
    EXPECT_EQ(Level(0.5, 14.5), kBackground);
}

TEST_F(Rendering, EntitiesLookAsTheirOwnDrawingMakesThem) {
    frame.drawGrid = false;
    Add<Road>({{-90, -70, 0}, {-40, 30, 0}, {10, -60, 0}, {80, 20, 0}, {70, 60, 0}});
    Add<KVPolygon>({{-80, 40, 0}, {-30, 70, 0}, {-60, 10, 0}, {-20, -10, 0}});
    Add<KVPolygon>({{30, 30, 0}, {90, 40, 0}, {60, 75, 0}}).SetTexture([this] {
        auto binding = std::make_unique<TextureBinding>();
        binding->texture = library->FindTexture("brick.bmp");
        binding->scale = 3.0;
        return binding;
    }());
    Add<KVPolygon>({{-100, -80, 0}, {100, 80, 0}});
    Add<Building>({{-50, -50, 0}, {-10, -20, 0}});
    Add<Building>({{20, -70, 0}, {70, -40, 0}}).SetWidth(12.0);
    Add<Sign>({{-90, 60, 0}, {90, -30, 0}});
    for (double r : {1.5, 2.9, 5.0, 33.0}) {
        Add<Tree>({{r * 2 - 40, -30, 0}, {r * 2 - 40 + r, -30, 0}});
    }
    Add<Tree>({{0.3, 0.7, 0}, {40.3, 10.9, 0}});
    ASSERT_NE(library->FindTexture("brick.bmp"), nullptr);
    Render();
    const std::vector<unsigned> drawn = Pixels();
    // The frame changes nothing: a tree's width follows its radius where the view has it follow.
    const Entity& tree = *document->GetEntityAt(document->GetEntityCount() - 1);
    EXPECT_EQ(tree.GetWidth(), 1.0);
    EXPECT_EQ(Differences(drawn, ReferencePass()), 0);
    FollowTrees();
    EXPECT_DOUBLE_EQ(tree.GetWidth(), std::hypot(40.0, 10.2));
}

TEST_F(Rendering, ACrowdOfTexturedAndPlainEntitiesIsDrawnInItsOrder) {
    // Pieces of one texture are drawn together where nothing of another lies between them: a crowd
    // of overlapping entities of three textures, untextured ones and outlines of several widths
    // must still look as drawing them one by one makes them.
    frame.drawGrid = false;
    const Texture* textures[] = {library->FindTexture("brick.bmp"), library->FindTexture("grass.png"),
                                 library->FindTexture("water.png")};
    for (const Texture* t : textures) {
        ASSERT_NE(t, nullptr);
    }
    // The area is slightly larger than the view, 110 against 105 sideways and 88 against 85
    // upwards, so that some entities are cut by the edges. 600 of them on this space overlap
    // heavily, and a wrong order shows as differing pixels.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(-110.0, 110.0);
    std::uniform_real_distribution<double> size(2.0, 30.0);
    for (int i = 0; i < 600; ++i) {
        const double x = at(random);
        const double y = at(random) * 0.8;
        const double r = size(random);
        Entity* e = nullptr;
        switch (i % 5) {
        case 0:
            e = &Add<KVPolygon>({{x, y, 0}, {x + r, y, 0}, {x + r * 0.3, y + r, 0}});
            break;
        case 1:
            e = &Add<Road>({{x, y, 0}, {x + r, y + r, 0}, {x + 2 * r, y - r, 0}, {x + 3 * r, y, 0}});
            e->SetWidth(r / 3);
            break;
        case 2:
            e = &Add<Building>({{x, y, 0}, {x + r, y + r / 2, 0}});
            e->SetWidth(1 + i % 4);
            break;
        case 3:
            e = &Add<Sign>({{x, y, 0}, {x + r, y - r / 3, 0}});
            break;
        default:
            e = &Add<Sign>({{x, y, 0}, {x - r / 3, y + r, 0}});
            e->SetWidth(1 + i % 7);
            break;
        }
        // Textures go only to polygons and roads whose index does not divide by three: 5 and 10
        // are textured, 6 and 15 stay plain. Textured and plain pieces therefore alternate in the
        // drawing order and keep interrupting a batch.
        if (i % 3 != 0 && i % 5 < 2) {
            auto binding = std::make_unique<TextureBinding>();
            binding->texture = textures[i % 3 == 1 ? (i / 5) % 3 : 0];
            binding->scale = 1.0 + i % 7;
            e->SetTexture(std::move(binding));
        }
    }
    // In full detail, as the reference draws everything.
    renderer.ReduceDetail(false);
    for (double zoom : {1.0, 0.37, 2.5}) {
        frame.camera.zoom = zoom;
        Render();
        const std::vector<unsigned> drawn = Pixels();
        EXPECT_EQ(Differences(drawn, ReferencePass()), 0) << zoom;
    }
}

// The first frame gives the renderer the chance to keep geometry for the road. The changes after
// it are made on the entity alone, without telling the renderer, so each Render has to find out by
// itself that what it kept is out of date.
TEST_F(Rendering, ChangedEntitiesAreDrawnAsTheyAreNow) {
    frame.drawGrid = false;
    Road& road = Add<Road>({{-60, 0, 0}, {-20, 0, 0}, {20, 0, 0}, {60, 0, 0}});
    Render();
    road.ReplacePoint(Vector3(-60, 50, 0), 0);
    road.SetColour(Vector3(0, 1, 0));
    road.SetTexture(std::make_unique<TextureBinding>());
    road.GetTexture()->texture = library->FindTexture("brick.bmp");
    Render();
    EXPECT_EQ(Differences(Pixels(), ReferencePass()), 0);
    // With its texture disabled the road falls back to its own colour, the green set above,
    // although the binding is still attached.
    road.GetTexture()->enabled = false;
    Render();
    EXPECT_EQ(Level(0.5, 0.5), 0x00FF00u);
    document->TakeEntity(0);
    Render();
    EXPECT_EQ(Level(0.5, 0.5), kBackground);
}

TEST_F(Rendering, ATextureScaleChangedInPlaceIsDrawnAtTheNextFrame) {
    // As the texture scale tool changes it while dragging, with no other change to the level.
    frame.drawGrid = false;
    Road& road = Add<Road>({{-90, 0, 0}, {-30, 30, 0}, {30, -30, 0}, {90, 0, 0}});
    road.SetWidth(60.0);
    road.SetTexture(std::make_unique<TextureBinding>());
    road.GetTexture()->texture = library->FindTexture("brick.bmp");
    Render();
    // The scale is written straight into the binding, past any setter of the road. A renderer that
    // noticed only changed points, colours or widths would show the old scale.
    road.GetTexture()->scale = 7.0;
    Render();
    EXPECT_EQ(Differences(Pixels(), ReferencePass()), 0);
}

TEST_F(Rendering, RegionsFirstDrawnAfterPanningLookAsAFreshBuildDrawsThem) {
    frame.drawGrid = false;
    Scatter(1500, 3000.0);
    // Wider than any cell, a ring through much of the level, and a strip whose edge shows in a view
    // that its points lie below.
    Add<Building>({{-2500, -2500, 0}, {2500, 2500, 0}}).SetWidth(3.0);
    Add<Tree>({{0, 0, 0}, {1200, 700, 0}});
    Add<Road>({{-1400, 1500, 0}, {-500, 1500, 0}, {500, 1500, 0}, {1400, 1500, 0}}).SetWidth(300.0);
    Render();
    for (const Vector3& offset :
         {Vector3(900, -700, 0), Vector3(-2100, 1100, 0), Vector3(1500, 1300, 0), Vector3(-300, -1900, 0)}) {
        frame.camera.MoveBy(offset);
        Render();
        const std::vector<unsigned> drawn = Pixels();
        // Builds every entity that may reach the frame afresh, keeping nothing.
        LevelRenderer fresh;
        fresh.KeepGeometry(false);
        fresh.Render(frame, *document, markers);
        EXPECT_EQ(Differences(drawn, Pixels()), 0) << frame.camera.viewBox.left;
        fresh.ReleaseContext();
    }
}

TEST_F(Rendering, ManyEntitiesFirstBuiltAtOnceLookAsAFreshBuildDrawsThem) {
    // Enough entities new to the view that their geometry is built on several threads, at full
    // detail and zoomed out to where the roads are hairlines.
    frame.drawGrid = false;
    Scatter(9000, 200.0);
    for (const double zoom : {1.0, 0.2}) {
        frame.camera.ZoomAboutCentre(zoom);
        // Made anew for each zoom, so that all 9000 entities are new to it both times. The
        // fixture's renderer would bring geometry along from the first zoom.
        LevelRenderer kept;
        kept.Render(frame, *document, markers);
        const std::vector<unsigned> drawn = Pixels();
        LevelRenderer fresh;
        fresh.KeepGeometry(false);
        fresh.Render(frame, *document, markers);
        EXPECT_EQ(Differences(drawn, Pixels()), 0) << zoom;
        kept.ReleaseContext();
        fresh.ReleaseContext();
    }
}

// A frame may be spread over several calls of Render: while Drawing is true, the next call goes on
// with it. A limit of 0.0 means no limit, so the first picture is finished in one call and serves
// as the standard for the parts.
TEST_F(Rendering, AFrameDrawnInPartsEndsAsAFrameDrawnAtOnce) {
    frame.drawGrid = true;
    Scatter(3000, 400.0);
    Controller().SelectEntity(document->GetEntityAt(5));
    for (const double zoom : {1.0, 0.3}) {
        frame.camera.ZoomAboutCentre(zoom);
        renderer.LimitFrameTime(0.0);
        Render();
        const std::vector<unsigned> whole = Pixels();
        EXPECT_FALSE(renderer.Drawing());

        // A budget spent at once: each part draws one run of entities. A pick between parts, or
        // drawing another frame, changes nothing of what they draw.
        renderer.LimitFrameTime(1e-9);
        int parts = 0;
        // The counter goes up only after a call that left the frame unfinished, and its bound of
        // 1000 ends the loop if a frame never finishes. The picks move along the row at 80 from
        // part to part; their results don't matter, only that they disturb nothing.
        for (Render(); renderer.Drawing() && parts < 1000; Render()) {
            ++parts;
            renderer.PickEntity(frame, *document, {parts % 200, 80});
        }
        EXPECT_GT(parts, 2) << zoom;
        EXPECT_EQ(Differences(Pixels(), whole), 0) << zoom;

        // A change between parts starts the frame afresh.
        Render();
        // The change must fall into an unfinished frame, or the test would only repeat an ordinary
        // redraw. Entity 2000 is a polygon, as 2000 divides by 5, and one of its points is moved
        // without telling the renderer.
        ASSERT_TRUE(renderer.Drawing());
        Entity& moved = *document->GetEntityAt(2000);
        const Vector3 was = moved.GetPoint(0);
        moved.ReplacePoint(was + Vector3(15, 0, 0), 0);
        while (renderer.Drawing()) {
            Render();
        }
        const std::vector<unsigned> changed = Pixels();
        renderer.LimitFrameTime(0.0);
        Render();
        EXPECT_EQ(Differences(changed, Pixels()), 0) << zoom;
        // Puts the level back, so that the second zoom works on the same one as the first.
        moved.ReplacePoint(was, 0);
    }
}

// Whatever an entity's setters change of what it draws starts a frame drawn in parts afresh: the
// texture, its on/off state and its scale as much as colours, points and widths. Each field is
// changed after the first part (which drew the changed entities, at the bottom of the order), and
// the finished frame is compared with one drawn afresh.
TEST_F(Rendering, AFrameInPartsStartsAfreshWhenAnyDrawnFieldChanges) {
    frame.drawGrid = false;
    ASSERT_GE(library->GetTextureCount(), 2);
    // Zoomed out, the changed entities lie beside the scattered ones, which give the frame its parts.
    Scatter(3000, 400.0);
    frame.camera.ZoomAboutCentre(0.3);
    KVPolygon& ground = Add<KVPolygon>({{215, -250, 0}, {345, -250, 0}, {345, 250, 0}, {215, 250, 0}});
    auto binding = std::make_unique<TextureBinding>();
    binding->texture = library->GetTextureAt(0);
    ground.SetTexture(std::move(binding));
    Road& road = Add<Road>({{230, -200, 0}, {260, 200, 0}, {300, -200, 0}, {330, 200, 0}});
    road.SetWidth(12);
    road.SetColour({1, 0, 1});
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"texture scale", [&] { ground.ChangeTexture()->scale = 3.5; }},
        {"texture off", [&] { ground.ChangeTexture()->enabled = false; }},
        {"texture on", [&] { ground.ChangeTexture()->enabled = true; }},
        {"another texture", [&] { ground.ChangeTexture()->texture = library->GetTextureAt(1); }},
        {"colour",
         [&] {
             road.SetColour({0, 1, 1});
         }},
        {"width", [&] { road.SetWidth(30); }},
        {"point",
         [&] {
             road.ReplacePoint({-90, 20, 0}, 0);
         }},
    };
    for (const Change& change : changes) {
        renderer.LimitFrameTime(1e-9);
        Render();
        ASSERT_TRUE(renderer.Drawing()) << change.what;
        change.make();
        while (renderer.Drawing()) {
            Render();
        }
        const std::vector<unsigned> drawn = Pixels();
        LevelRenderer fresh;
        fresh.KeepGeometry(false);
        fresh.Render(frame, *document, markers);
        EXPECT_EQ(Differences(drawn, Pixels()), 0) << change.what;
        fresh.ReleaseContext();
    }
}

TEST_F(Rendering, EntitiesChangedOutOfViewAreDrawnAsTheyAreNowWhenPannedTo) {
    frame.drawGrid = false;
    Scatter(800, 2000.0);
    Road& road = Add<Road>({{1900, 0, 0}, {1950, 40, 0}, {2000, -40, 0}, {2050, 0, 0}}, 0);
    Tree& tree = Add<Tree>({{-2000, 0, 0}, {-1990, 0, 0}}, 0);
    KVPolygon& polygon = Add<KVPolygon>({{3000, 3000, 0}, {3040, 3000, 0}, {3020, 3040, 0}}, 0);
    // As the view does before each frame: every tree's width follows its radius, in view or not.
    FollowTrees();
    Render();
    EXPECT_DOUBLE_EQ(tree.GetWidth(), 10.0);
    frame.camera.MoveBy(Vector3(1975, 0, 0));
    Render();
    frame.camera.MoveBy(Vector3(-1975, 0, 0));
    road.ReplacePoint(Vector3(1950, 70, 0), 1);
    road.ReplacePoint(Vector3(2000, 70, 0), 2);
    road.SetWidth(30.0);
    tree.ReplacePoint(Vector3(-2000, 25, 0), 1);
    for (int i = 0; i < 3; ++i) {
        polygon.ReplacePoint(polygon.GetPoint(i) - Vector3(3000, 3000, 0), i);
    }
    FollowTrees();
    Render();
    EXPECT_DOUBLE_EQ(tree.GetWidth(), 25.0);
    EXPECT_TRUE(Near(Level(20, 20), 0xB2B2B2u));
    EXPECT_EQ(Differences(Pixels(), ReferencePass()), 0);
    frame.camera.MoveBy(Vector3(1975, 0, 0));
    Render();
    // The new middle of the strip, where the old one did not reach.
    EXPECT_NEAR(Red(Level(1975, 60)), 255, 1);
    EXPECT_NEAR(Green(Level(1975, 60)), 128, 1);
    EXPECT_EQ(Differences(Pixels(), ReferencePass()), 0);
}

TEST_F(Rendering, AnEntitysReachHoldsItsGeometryAndWhatHasNoExtentIsAlwaysListed) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int kind; // 0 road, 1 polygon, 2 building, 3 sign, 4 tree
        std::vector<Vector3> points;
        double width;
    };
    std::vector<Case> cases = {
        {0, {{-90, -70, 0}, {-40, 30, 0}, {10, -60, 0}, {80, 20, 0}}, 12},
        {0, {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}, {0, 50, 0}, {0, 0, 0}, {-50, -50, 0}, {-90, 10, 0}}, -40},
        {0, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {5, 9, 0}}, 1e4},
        {0, {{3, 4, 0}, {8, -2, 0}}, 5},
        {0, {{3, 4, 0}}, 5},
        {0, {{1e7, 1e7, 0}, {1e7 + 3, 1e7 - 1, 0}, {1e7 + 5, 1e7 + 2, 0}, {1e7 + 7, 1e7, 0}}, 1e-3},
        {0, {{3e37, -3e37, 0}, {3.1e37, -2.9e37, 0}, {3.2e37, -3e37, 0}, {3.3e37, -2.8e37, 0}}, 1e36},
        {0, {{2e38, 0, 0}, {2e38, 10, 0}, {2e38, 20, 0}, {2e38, 30, 0}}, 4},
        {0, {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 10, 0}}, nan},
        {0, {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 10, 0}}, inf},
        {1, {{0, 0, 0}, {nan, 10, 0}, {20, 0, 0}}, 1},
        {1, {{-5, 1, 0}, {7, 3, 0}}, 1},
        {1, {{-5, 1, 0}}, 1},
        {2, {{-50, -50, 0}, {-10, -20, 0}}, 30},
        {2, {{-50, -50, 0}, {-10, -20, 0}}, nan},
        {3, {{-90, 60, 0}, {90, -30, 0}}, 0.5},
        {3, {{-90, 60, 0}}, 2},
        {4, {{5, 5, 0}, {5, 5, 0}}, 1},
        {4, {{5, 5, 0}, {5.4, 5, 0}}, 1},
        {4, {{-1e6, 2e6, 0}, {-1e6 + 3.1, 2e6 + 1.7, 0}}, 1},
        {4, {{0.3, 0.7, 0}, {400.3, 399.9, 0}}, 1},
        {4, {{inf, 0, 0}, {0, 0, 0}}, 1},
    };
    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(-1e5, 1e5);
    std::uniform_real_distribution<double> near(-300.0, 300.0);
    for (int i = 0; i < 300; ++i) {
        const double x = at(random);
        const double y = at(random);
        Case c{i % 2 == 0 ? 0 : 4, {}, near(random)};
        for (int k = 0; k < (c.kind == 0 ? 4 : 2); ++k) {
            c.points.push_back({x + near(random), y + near(random), 0});
        }
        cases.push_back(c);
    }
    Scatter(600, 2000.0);
    std::vector<int> unbounded;
    for (const Case& c : cases) {
        std::unique_ptr<Entity> e;
        switch (c.kind) {
        case 0:
            e = std::make_unique<Road>();
            break;
        case 1:
            e = std::make_unique<KVPolygon>();
            break;
        case 2:
            e = std::make_unique<Building>();
            break;
        case 3:
            e = std::make_unique<Sign>();
            break;
        default:
            e = std::make_unique<Tree>();
            break;
        }
        for (const Vector3& p : c.points) {
            e->InsertPoint(p, -1);
        }
        e->SetWidth(c.width);
        EntityGeometry g;
        BuildEntityGeometry(*e, g);
        const GeometryReach reach = ReachOf(*e);
        const std::string what = std::string(e->GetClassName()) + " " + std::to_string(&c - cases.data());
        EXPECT_TRUE(reach.draws || g.xy.empty()) << what;
        EXPECT_GE(reach.halfWidth, g.halfWidth) << what;
        for (std::size_t i = 0; reach.bounded && i < g.xy.size(); i += 2) {
            ASSERT_TRUE(reach.bounds.Contains({g.xy[i], g.xy[i + 1], 0})) << what << " vertex " << i / 2;
        }
        if (!g.xy.empty() && !g.hasBounds) {
            unbounded.push_back(document->GetEntityCount());
        }
        document->InsertEntity(document->GetEntityCount(), std::move(e));
    }
    EXPECT_EQ(unbounded.size(), 4u);
    RenderCache cache;
    cache.Update(*document);
    BoundingBox far;
    far.Set(-5e5, 5e5, -4e5, 6e5);
    DrawList list;
    cache.Query(far, DetailScale{}, list, {far, 1.0});
    std::vector<int> listed;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        EXPECT_EQ(list.Class(i), DrawClass::Full);
        listed.push_back(static_cast<int>(list.Position(i)));
    }
    EXPECT_EQ(listed, unbounded);
}

// Markers are combined with the picture by XOR, so drawing the same one twice gives back what was
// below. Picture and marks can then be changed without a new frame, as long as each mark is
// removed at exactly the place and in the colour it was drawn.
TEST_F(Rendering, MarkersXorTheFrameAndXorTwiceRestoreIt) {
    frame.drawGrid = false;
    Sign& sign = Add<Sign>({{-40, -30, 0}, {40, 30, 0}});
    Controller().SelectTool(141);
    Controller().SelectEntity(&sign);
    ASSERT_EQ(Controller().GetMode(), ModeTool);
    frame.drawMarkers = false;
    Render();
    const std::vector<unsigned> plain = Pixels();
    frame.drawMarkers = true;
    Render();
    ClientPoint point;
    ASSERT_TRUE(frame.camera.LevelToClient(Vector3(-40, -30, 0), point));
    // Corner pixels of the 6 by 6 square: background XOR white, line pixels elsewhere.
    EXPECT_EQ(Client(point.x - 3, point.y + 2), kBackground ^ kWhite);
    EXPECT_EQ(Client(point.x - 4, point.y + 2), kBackground);
    ASSERT_TRUE(frame.camera.LevelToClient(Vector3(0, 0, 0), point));
    // The mark of the pivot, halfway between the sign's ends, in its own colour. The probe two
    // pixels right and down stays off the sign's line, which rises to the right, so the value
    // below the mark is the background.
    EXPECT_EQ(Client(point.x + 2, point.y + 2), kBackground ^ 0x408000u);
    for (const Vector3& p : {Vector3(-40, -30, 0), Vector3(40, 30, 0)}) {
        ASSERT_TRUE(frame.camera.LevelToClient(p, point));
        renderer.DrawMarker(frame, markers, point, false, kWhite);
    }
    // The variable point still holds the end at (40, 30) from the loop, so this adds a stray mark
    // there while the pivot's own is still shown, and the picture must differ. The next two calls
    // remove the pivot's mark and then the stray one, after which nothing is left over.
    renderer.DrawMarker(frame, markers, point, false, 0x408000u);
    EXPECT_GT(Differences(Pixels(), plain), 0);
    ASSERT_TRUE(frame.camera.LevelToClient(Vector3(0, 0, 0), point));
    renderer.DrawMarker(frame, markers, point, false, 0x408000u);
    ASSERT_TRUE(frame.camera.LevelToClient(Vector3(40, 30, 0), point));
    renderer.DrawMarker(frame, markers, point, false, 0x408000u);
    EXPECT_EQ(Differences(Pixels(), plain), 0);
}

// Two segments, so that the middle joint has a handle each side, drawn as Reshape and as Edit Curve
// draw it: the one picture is the other with the four handle lines XORed in.
TEST_F(Rendering, EditCurveXorsEachHandleLineOnePixelWideUnderThePointMarkers) {
    frame.drawGrid = false;
    Road& road = Add<Road>(
        {{-95, -60, 0}, {-60, 30, 0}, {-35, 55, 0}, {0, 0, 0}, {30, -50, 0}, {60, -20, 0}, {95, 60, 0}});
    road.SetWidth(4);
    Sign& sign = Add<Sign>({{-20, -75, 0}, {20, -65, 0}});
    const auto drawn = [&](int tool, Entity* selected) {
        Controller().SelectTool(tool);
        Controller().SelectEntity(selected);
        Render();
        return Pixels();
    };
    // Other kinds, and no selection, look as they do under Reshape.
    EXPECT_EQ(Differences(drawn(CommandEditCurve, &sign), drawn(CommandReshape, &sign)), 0);
    EXPECT_EQ(Differences(drawn(CommandEditCurve, nullptr), drawn(CommandReshape, nullptr)), 0);

    const int joints[][2] = {{0, 1}, {3, 2}, {3, 4}, {6, 5}};
    const auto expectLines = [&](const std::vector<unsigned>& curve, const std::vector<unsigned>& reshape) {
        const auto at = [&](const std::vector<unsigned>& p, int x, int y) {
            return p[static_cast<std::size_t>(gl.Height() - 1 - y) * gl.Width() + x];
        };
        const auto lined = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < gl.Width() && y < gl.Height() &&
                   at(curve, x, y) != at(reshape, x, y);
        };
        std::vector<ClientPoint> marked;
        for (const Vector3& p : road.Points()) {
            ClientPoint c;
            if (frame.camera.LevelToClient(p, c)) {
                marked.push_back(c);
            }
        }
        const auto inMarker = [&](int x, int y) {
            return std::any_of(marked.begin(), marked.end(), [&](ClientPoint c) {
                return c.x - 3 <= x && x < c.x + 3 && c.y - 3 <= y && y < c.y + 3;
            });
        };
        // Every changed pixel is white XORed onto the frame, outside the markers, on one of the lines.
        const auto centre = [&](int i) {
            const ClientPoint c = frame.camera.LevelToClientAnywhere(road.GetPoint(i));
            return std::array<double, 2>{c.x + 0.5, c.y + 0.5};
        };
        const auto distance = [&](int x, int y, const int* line) {
            const auto [ax, ay] = centre(line[0]);
            const auto [bx, by] = centre(line[1]);
            const double px = x + 0.5 - ax, py = y + 0.5 - ay, dx = bx - ax, dy = by - ay;
            const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            return std::hypot(px - t * dx, py - t * dy);
        };
        int changed = 0;
        for (int y = 0; y < gl.Height(); ++y) {
            for (int x = 0; x < gl.Width(); ++x) {
                if (!lined(x, y)) {
                    continue;
                }
                ++changed;
                EXPECT_EQ(at(curve, x, y), at(reshape, x, y) ^ kWhite) << x << "," << y;
                EXPECT_FALSE(inMarker(x, y)) << x << "," << y;
                EXPECT_TRUE(std::any_of(std::begin(joints), std::end(joints),
                                        [&](const int* line) { return distance(x, y, line) <= 1.0; }))
                    << x << "," << y;
            }
        }
        // Along each line, between the markers at its ends, one pixel a step of its longer direction.
        for (const int* line : joints) {
            const auto [ax, ay] = centre(line[0]);
            const auto [bx, by] = centre(line[1]);
            const bool across = std::abs(bx - ax) >= std::abs(by - ay);
            const double from = across ? ax : ay;
            const double to = across ? bx : by;
            const double step = to > from ? 1.0 : -1.0;
            int steps = 0;
            for (double major = from + 5 * step; (to - major) * step > 5; major += step) {
                const double minor = across ? ay + (major - ax) * (by - ay) / (bx - ax)
                                            : ax + (major - ay) * (bx - ax) / (by - ay);
                const int m = static_cast<int>(std::floor(major));
                const int n = static_cast<int>(std::floor(minor));
                const int limit = across ? gl.Width() : gl.Height();
                const int other = across ? gl.Height() : gl.Width();
                if (m < 0 || m >= limit || n < 2 || n + 2 >= other) {
                    continue;
                }
                int here = 0;
                for (int k = n - 2; k <= n + 2; ++k) {
                    here += across ? lined(m, k) : lined(k, m);
                }
                EXPECT_EQ(here, 1) << line[0] << "-" << line[1] << " at " << m;
                ++steps;
            }
            if (ClientPoint c; frame.camera.LevelToClient(road.GetPoint(line[0]), c)) {
                EXPECT_GT(steps, 10) << line[0] << "-" << line[1];
            }
        }
        EXPECT_GT(changed, 100);
    };
    for (const double zoom : {1.0, 2.5}) {
        frame.camera.ZoomAboutCentre(zoom);
        const std::vector<unsigned> reshape = drawn(CommandReshape, &road);
        const std::vector<unsigned> curve = drawn(CommandEditCurve, &road);
        expectLines(curve, reshape);

        // A frame built afresh, and one drawn in bands of rows, show the same.
        LevelRenderer fresh;
        fresh.KeepGeometry(false);
        fresh.Render(frame, *document, markers);
        EXPECT_EQ(Differences(Pixels(), curve), 0) << zoom;
        fresh.ReleaseContext();
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (const auto& [first, count] : {std::pair{0, 50}, std::pair{50, 67}, std::pair{117, 53}}) {
            LevelRenderer band;
            band.KeepGeometry(first != 50);
            band.LimitToRows(first, count);
            band.Render(frame, *document, markers);
            band.ReleaseContext();
        }
        EXPECT_EQ(Differences(Pixels(), curve), 0) << zoom;
    }
}

TEST_F(Rendering, ZoomScalesThePictureAndActualSizeRestoresItToThePixel) {
    Add<KVPolygon>({{-50, -40, 0}, {30, -40, 0}, {30, 20, 0}, {-50, 20, 0}});
    Add<Road>({{-100, 60, 0}, {-30, 50, 0}, {30, 70, 0}, {100, 60, 0}});
    Sign& sign = Add<Sign>({{-20, -60, 0}, {40, -10, 0}});
    Controller().SelectTool(141);
    Controller().SelectEntity(&sign);
    Render();
    const std::vector<unsigned> actual = Pixels();
    const ViewCamera start = frame.camera;

    // Client (115, 85) is level (10, 0) at actual size and has to stay there. The corner (30, 20)
    // then lands at 115 + 20 * 3 = 175 and 85 - 20 * 3 = 25, within a pixel of rounding.
    frame.camera.ZoomAbout(3.0, {115, 85});
    Render();
    EXPECT_GT(Differences(Pixels(), actual), 1000);
    // At 3 pixels a unit the polygon's corner (30, 20) lies three times as far from the fixed point.
    const Vector3 fixed = frame.camera.ClientToLevel({115, 85}, false);
    ClientPoint corner;
    ASSERT_TRUE(frame.camera.LevelToClient({30, 20, 0}, corner));
    EXPECT_NEAR(corner.x, 115 + (30 - fixed.x) * 3, 1.0);
    EXPECT_NEAR(corner.y, 85 - (20 - fixed.y) * 3, 1.0);
    EXPECT_NE(Client(corner.x - 2, corner.y + 2), kBackground) << "inside the polygon";
    EXPECT_EQ(Client(corner.x + 2, corner.y - 2), kBackground) << "outside";

    // Markers stay 6 by 6 pixels.
    frame.camera = start;
    ClientPoint point;
    // Without the grid the pixels below the marker are background, except where the sign's own
    // line starts. The search window is 13 by 13, wide enough to count too many pixels if the
    // marker grew with the zoom. The 36 pixels may lose up to six to the sign's line.
    frame.drawGrid = false;
    for (const double zoom : {0.5, 4.0}) {
        frame.camera.ZoomAboutCentre(zoom);
        frame.camera.CentreOn({-20, -60, 0});
        Render();
        ASSERT_TRUE(frame.camera.LevelToClient(Vector3(-20, -60, 0), point));
        int marked = 0;
        for (int y = point.y - 6; y <= point.y + 6; ++y) {
            for (int x = point.x - 6; x <= point.x + 6; ++x) {
                marked += (Client(x, y) == (kBackground ^ kWhite)) ? 1 : 0;
            }
        }
        EXPECT_GE(marked, 30) << zoom;
        EXPECT_LE(marked, 36) << zoom;
    }
    frame.drawGrid = true;

    // The argument is the new zoom itself and not a factor, so 1.0 leads back to actual size
    // whatever came before. Rounding in the steps between must not shift the picture by even a
    // pixel. The grid is on again because the first picture had it.
    frame.camera = start;
    frame.camera.ZoomAboutCentre(0.8);
    frame.camera.ZoomAboutCentre(2.5);
    frame.camera.ZoomAboutCentre(1.0);
    Render();
    EXPECT_EQ(Differences(Pixels(), actual), 0);
}

// Runs the shared check in a context without a depth buffer. LayeredRendering runs it again with
// one, and the expectations are the same for both.
TEST_F(Rendering, ZoomedOutWhatIsSmallerThanAPixelIsDrawnAsThePixelItCovers) {
    ExpectWhatIsSmallerThanAPixelDrawnAsThePixelItCovers();
}

TEST_F(Rendering, MouseMarkerFollowsWithoutAFrameAndEachFrameShowsOne) {
    frame.drawGrid = false;
    ASSERT_TRUE(Controller().BeginCreate("Tree"));
    // The marker covers -3 to +2 around its point: 47 to 52 across and 57 to 62 down. The probes
    // take its first and last pixel and the first one beyond.
    frame.mouseMarkerPoint = {50, 60};
    Render();
    EXPECT_TRUE(markers.markerShown);
    EXPECT_EQ(Client(47, 57), kBackground ^ kWhite);
    EXPECT_EQ(Client(52, 62), kBackground ^ kWhite);
    EXPECT_EQ(Client(53, 62), kBackground);
    // Removes the marker at the old place and draws it at the new one directly on the finished
    // frame, with the state in markers telling it what is on screen. The frame's own mouse point
    // is not changed, so the next Render goes back to (50, 60).
    renderer.MoveMouseMarker(frame, markers, {100, 20});
    EXPECT_EQ(Client(47, 57), kBackground);
    EXPECT_EQ(Client(97, 17), kBackground ^ kWhite);
    // A frame drawn without a movement shows the marker once, at the remembered mouse point.
    Render();
    EXPECT_EQ(Client(97, 17), kBackground);
    EXPECT_EQ(Client(47, 57), kBackground ^ kWhite);
    Controller().EndCreate(true);
    Render();
    EXPECT_FALSE(markers.markerShown);
    EXPECT_EQ(Client(47, 57), kBackground);
}

// The framebuffer is filled with red, which a frame would at least have cleared. Still finding red
// shows that Render returned before touching any pixel.
TEST_F(Rendering, ADocumentWithoutControllerIsNotDrawn) {
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    document->DeleteContents();
    Render();
    EXPECT_EQ(Client(10, 10), 0xFF0000u);
}

TEST_F(Rendering, TexturesAreUploadedOncePerContextAndReleased) {
    frame.drawGrid = false;
    // Three polygons share two textures, so after two frames there must be two objects, neither
    // one per polygon nor one per frame.
    for (int i = 0; i < 3; ++i) {
        auto& polygon =
            Add<KVPolygon>({{-50.0 + 30 * i, 0, 0}, {-30.0 + 30 * i, 0, 0}, {-40.0 + 30 * i, 30, 0}});
        auto binding = std::make_unique<TextureBinding>();
        binding->texture = library->FindTexture(i == 2 ? "grass.png" : "brick.bmp");
        polygon.SetTexture(std::move(binding));
    }
    Render();
    Render();
    EXPECT_EQ(renderer.Textures().GetObjectCount(), 2);
    // The renderer has to leave no texture bound, or drawing that follows it with plain colours
    // could pick up the last image. After ReleaseContext the count is 0 and the next frame uploads
    // both again.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    renderer.ReleaseContext();
    EXPECT_EQ(renderer.Textures().GetObjectCount(), 0);
    Render();
    EXPECT_EQ(Differences(Pixels(), ReferencePass()), 0);
}

namespace {

// Frames in a context with a depth buffer, as a level view has: zoomed out, what is smaller than a pixel
// reaches GL as one image.
class LayeredRendering : public Rendering {
protected:
    LayeredRendering() : Rendering(true) {}
};

} // namespace

TEST_F(LayeredRendering, ZoomedOutWhatIsSmallerThanAPixelIsDrawnAsThePixelItCovers) {
    ExpectWhatIsSmallerThanAPixelDrawnAsThePixelItCovers();
}

TEST_F(LayeredRendering, PixelsKeepTheirPlaceInTheDrawingOrder) {
    frame.drawGrid = false;
    // At 0.1 pixels a unit, each small entity lies in the pixel holding (405, 305) or (805, 305).
    const auto square = [&](double x, double y, double side, Vector3 colour, int position) -> Entity& {
        KVPolygon& p = Add<KVPolygon>(
            {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}}, position);
        p.SetColour(colour);
        return p;
    };
    // From the top of the list: a small red square over a large blue one over a small green one.
    square(-1000, -1000, 2000, {0, 0, 1}, -1);
    square(403, 303, 4, {1, 0, 0}, 0);
    square(803, 303, 4, {0, 1, 0}, -1);
    // A hairline road over a small yellow square, under a small white one.
    Road& road = Add<Road>({{1200, 505, 0}, {1300, 505, 0}, {1400, 505, 0}, {1500, 505, 0}}, -1);
    road.SetWidth(3);
    road.SetColour({1, 0, 1});
    square(1303, 503, 4, {1, 1, 0}, -1);
    square(1403, 503, 4, {1, 1, 1}, 0);
    frame.camera.ZoomAboutCentre(0.1);
    frame.camera.CentreOn({1000, 500, 0});
    const auto at = [&](double x, double y) {
        ClientPoint point;
        EXPECT_TRUE(frame.camera.LevelToClient({x, y, 0}, point));
        return Client(point.x, point.y);
    };
    for (const double budget : {0.0, 1e-9}) {
        renderer.LimitFrameTime(budget);
        for (Render(); renderer.Drawing(); Render()) {
        }
        EXPECT_EQ(at(405, 305), 0xFF0000u) << budget;
        EXPECT_EQ(at(805, 305), 0x0000FFu) << budget;
        EXPECT_EQ(at(1305, 505), 0xFF00FFu) << budget;
        EXPECT_EQ(at(1405, 505), 0xFFFFFFu) << budget;
    }
    // The entity being created comes over everything.
    ASSERT_TRUE(Controller().BeginCreate("KVPolygon"));
    Entity* created = Controller().GetCurrentEntity();
    ASSERT_NE(created, nullptr);
    created->InsertPoint({-2000, -2000, 0}, -1);
    created->InsertPoint({3000, -2000, 0}, -1);
    created->InsertPoint({3000, 3000, 0}, -1);
    created->SetColour({0, 1, 1});
    frame.drawMarkers = false;
    Render();
    EXPECT_EQ(at(405, 305), 0x00FFFFu);
    EXPECT_EQ(at(1405, 505), 0x00FFFFu);
    Controller().EndCreate(false);
}

TEST_F(LayeredRendering, APixelHoldsTheBytesItsColourHasWhenDrawnInFull) {
    frame.drawGrid = false;
    // Single precision puts these halfway between two bytes: GL decides which.
    const Vector3 colour(0.7, 0.5, 0.3);
    KVPolygon& large =
        Add<KVPolygon>({{-1000, -1000, 0}, {-100, -1000, 0}, {-100, -100, 0}, {-1000, -100, 0}});
    KVPolygon& small = Add<KVPolygon>({{503, 503, 0}, {507, 503, 0}, {507, 507, 0}, {503, 507, 0}});
    large.SetColour(colour);
    small.SetColour(colour);
    frame.camera.ZoomAboutCentre(0.1);
    const auto at = [&](double x, double y) {
        ClientPoint point;
        EXPECT_TRUE(frame.camera.LevelToClient({x, y, 0}, point));
        return Client(point.x, point.y);
    };
    // A file may give components far outside 0 .. 1, which GL clamps.
    const Vector3 beyond(IntegerToColour(100000), IntegerToColour(-7), 0.25);
    KVPolygon& largeBeyond =
        Add<KVPolygon>({{100, -1000, 0}, {1000, -1000, 0}, {1000, -100, 0}, {100, -100, 0}});
    KVPolygon& smallBeyond = Add<KVPolygon>({{603, 503, 0}, {607, 503, 0}, {607, 507, 0}, {603, 507, 0}});
    largeBeyond.SetColour(beyond);
    smallBeyond.SetColour(beyond);
    for (int context = 0; context < 2; ++context) {
        Render();
        EXPECT_NE(at(505, 505), kBackground);
        EXPECT_EQ(at(505, 505), at(-500, -500)) << context;
        EXPECT_EQ(at(605, 505), at(500, -500)) << context;
        EXPECT_EQ(Red(at(605, 505)), 255) << context;
        renderer.ReleaseContext();
    }
}

// Draws one level in four ways: kept geometry, geometry built afresh, parts and bands of rows. The
// first picture is the standard for the other three.
TEST_F(LayeredRendering, ZoomedOutFramesLookAlikeHoweverTheyAreDrawn) {
    frame.drawGrid = true;
    // As the level tool draws: the markers of each band would be XORed over the others.
    frame.drawMarkers = false;
    Scatter(9000, 2000.0);
    for (const double zoom : {0.2, 0.03}) {
        frame.camera.ZoomAboutCentre(zoom);
        LevelRenderer kept;
        kept.Render(frame, *document, markers);
        const std::vector<unsigned> whole = Pixels();
        // Something of the level is drawn as pixels and something in full.
        EXPECT_GT(Differences(whole, std::vector<unsigned>(whole.size(), kBackground)), 500) << zoom;

        LevelRenderer fresh;
        fresh.KeepGeometry(false);
        fresh.Render(frame, *document, markers);
        EXPECT_EQ(Differences(whole, Pixels()), 0) << zoom;

        // In parts, with picks between them.
        kept.LimitFrameTime(1e-9);
        int parts = 0;
        for (kept.Render(frame, *document, markers); kept.Drawing() && parts < 10000;
             kept.Render(frame, *document, markers)) {
            ++parts;
            kept.PickEntity(frame, *document, {parts % 200, 80});
        }
        EXPECT_GT(parts, 2) << zoom;
        EXPECT_EQ(Differences(whole, Pixels()), 0) << zoom;

        // In bands of rows, as the level tool draws a large picture.
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (const auto& [first, count] : {std::pair{0, 50}, std::pair{50, 67}, std::pair{117, 53}}) {
            LevelRenderer band;
            band.KeepGeometry(first != 50);
            band.LimitToRows(first, count);
            band.Render(frame, *document, markers);
            band.ReleaseContext();
        }
        EXPECT_EQ(Differences(whole, Pixels()), 0) << zoom;
        kept.ReleaseContext();
        fresh.ReleaseContext();
    }
}

namespace {

// A view on a screen with two physical pixels per logical pixel.
class ScaledRendering : public RenderFixture {
protected:
    // The base class has sized the camera to the whole buffer, so it is replaced by a new one of
    // the logical size. Client and Level of the base count physical pixels, so tests here read the
    // buffer directly.
    explicit ScaledRendering(bool depth = false) : RenderFixture(420, 340, depth) {
        frame.camera = ViewCamera();
        frame.camera.Resize(210, 170);
        frame.devicePixelRatio = 2.0;
    }
};

class LayeredScaledRendering : public ScaledRendering {
protected:
    LayeredScaledRendering() : ScaledRendering(true) {}
};

} // namespace

TEST_F(LayeredScaledRendering, ZoomedOutAPixelIsThePhysicalPixelsOfTheLogicalPixelHoldingItsCentre) {
    frame.drawGrid = false;
    KVPolygon& small = Add<KVPolygon>({{303, 203, 0}, {306, 203, 0}, {306, 206, 0}});
    small.SetColour({1, 0, 0});
    frame.camera.ZoomAboutCentre(0.1);
    ClientPoint point;
    ASSERT_TRUE(frame.camera.LevelToClient(small.GetPoint(0) + Vector3(1, 1, 0), point));
    Render();
    // Logical (x, y) from the top is physical 2x, 2x + 1 and, from the bottom, rows 2(169 - y) + 0, 1.
    int red = 0;
    for (int y = 0; y < 340; ++y) {
        for (int x = 0; x < 420; ++x) {
            if (gl.ReadPixel(x, y) == 0xFF0000u) {
                ++red;
                EXPECT_EQ(x / 2, point.x);
                EXPECT_EQ(y / 2, 169 - point.y);
            }
        }
    }
    EXPECT_EQ(red, 4);
    EXPECT_EQ(renderer.PickEntity(frame, *document, point), &small);
}

TEST_F(ScaledRendering, OneLevelUnitIsOneLogicalPixelAndLinesAndMarkersScale) {
    frame.drawGrid = false;
    Building& building = Add<Building>({{-50, -40, 0}, {50, 40, 0}});
    Render();
    // The building's left edge at x = -50 is 2 logical pixels wide: 4 physical columns around 110.
    const int row = 170;
    int covered = 0;
    for (int x = 100; x < 120; ++x) {
        covered += gl.ReadPixel(x, row) == 0x00FFFFu;
    }
    EXPECT_EQ(covered, 4);
    Controller().SelectTool(141);
    Controller().SelectEntity(&building);
    Render();
    // The pivot marker at the centre: 12 by 12 physical pixels.
    int marked = 0;
    for (int y = 150; y < 190; ++y) {
        for (int x = 190; x < 230; ++x) {
            marked += gl.ReadPixel(x, y) == (kBackground ^ 0x408000u);
        }
    }
    // 12 * 12 = 144. The building is an outline and leaves its centre empty, so each of the
    // marker's pixels is combined with plain background.
    EXPECT_EQ(marked, 144);
}

namespace {

class RingRendering : public Rendering {
protected:
    // What the renderer builds a tree for in the current frame.
    DrawnView View() const {
        const OrthoProjection& p = frame.camera.GetProjection();
        const double zoom = frame.camera.zoom;
        DrawnView view;
        view.area.Set(p.left / zoom, p.bottom / zoom, p.right / zoom, p.top / zoom);
        view.pixelsPerUnit = LevelRenderer::PixelsPerLevelUnit(frame);
        return view;
    }
    std::size_t KeptSegments(const Entity& tree) const {
        EntityGeometry g;
        BuildEntityGeometry(tree, g, View());
        return g.xy.size() / 4;
    }
    // Every tree's whole ring, every point its own Draw has, drawn as lines of its width.
    std::vector<unsigned> WholeRingPass() const {
        glClear(GL_COLOR_BUFFER_BIT);
        glPushMatrix();
        glScaled(frame.camera.zoom, frame.camera.zoom, 1.0);
        glLineWidth(2.0f);
        for (int i = document->GetEntityCount() - 1; i >= 0; --i) {
            EntityGeometry whole;
            BuildEntityGeometry(*document->GetEntityAt(i), whole);
            glColor4ubv(reinterpret_cast<const GLubyte*>(&whole.parts.at(0).colour));
            glBegin(GL_LINES);
            for (std::size_t k = 0; k < whole.xy.size(); k += 2) {
                glVertex2f(whole.xy[k], whole.xy[k + 1]);
            }
            glEnd();
        }
        glLineWidth(1.0f);
        glPopMatrix();
        return Pixels();
    }
};

} // namespace

TEST_F(RingRendering, ARingLargerThanTheViewKeepsWhatCrossesItAndDrawsAsTheWholeRing) {
    frame.drawGrid = false;
    // The first four pass close to the origin: the first has its top at y = -50.3 and the second
    // its left side at x = 40.6, while the fourth, with a radius of 3e6, is almost a straight line
    // through the view.
    std::vector<Tree*> trees = {
        &Add<Tree>({{0, -100050.3, 0}, {1e5, -100050.3, 0}}),
        &Add<Tree>({{100040.6, 20.2, 0}, {100040.6, 1e5 + 20.2, 0}}),
        &Add<Tree>({{70000.4, 70000.2, 0}, {70000.4 + 99000, 70000.2, 0}}),
        &Add<Tree>({{-3e6, 10.4, 0}, {0, 10.4, 0}}),
        // Round the view without crossing it: nothing of it is kept.
        &Add<Tree>({{0, 0, 0}, {2e5, 0, 0}}),
    };
    for (const Vector3& offset :
         {Vector3(0, 0, 0), Vector3(0, 40, 0), Vector3(-60, -30, 0), Vector3(120, 0, 0)}) {
        frame.camera.MoveBy(offset);
        Render();
        const std::vector<unsigned> drawn = Pixels();
        // Enough pixels have to be covered for the comparison to mean something; two empty
        // pictures would agree as well.
        EXPECT_GT(static_cast<int>(drawn.size()) - std::count(drawn.begin(), drawn.end(), kBackground), 600);
        EXPECT_EQ(Differences(drawn, WholeRingPass()), 0) << offset.x << "," << offset.y;
        // Of 65,536 segments each.
        for (const Tree* tree : trees) {
            // At a radius of 1e5 one of 65,536 segments is about 9.6 units long, so a view 210
            // units wide is crossed by a few dozen of them. The bound leaves room for that but not
            // for keeping a noticeable part of the ring.
            EXPECT_LE(KeptSegments(*tree), 64u) << tree - trees.front();
        }
        EXPECT_EQ(KeptSegments(*trees.back()), 0u);
    }
}

TEST_F(RingRendering, ARingSmallOnScreenKeepsAPointAPixelAtMostAndDrawsAsItsOwnDrawing) {
    frame.drawGrid = false;
    // The first scale comes back as the third case, after a finer one, so detail has to go down
    // again as well as up. Measured on screen, the radii run from 4 pixels, 40 * 0.1, to about 72.
    const struct {
        double radius;
        double zoom;
    } cases[] = {{1e5, 1e-4},     {1e5, 4e-4},  {1e5, 1e-4},   {7e4, 1e-3},
                 {65536, 1.1e-3}, {3000, 0.02}, {2000, 0.004}, {40, 0.1}};
    Tree& tree = Add<Tree>({{0, 0, 0}, {1, 0, 0}});
    for (const auto& c : cases) {
        // The same tree and renderer throughout: a new size or a new scale builds the ring again.
        tree.ReplacePoint(Vector3(c.radius, 0, 0), 1);
        frame.camera.zoom = c.zoom;
        Render();
        EXPECT_EQ(Differences(Pixels(), ReferencePass()), 0) << c.radius << " at " << c.zoom;
        // The length of the ring in pixels: 1e5 at 1e-4 is a radius of 10 pixels and so at most 62
        // segments. Very small rings may keep 8, so that they still look round.
        const double circumference = 2 * 3.14159265358979323846 * c.radius * c.zoom;
        EXPECT_LE(KeptSegments(tree), std::max(8.0, circumference)) << c.radius << " at " << c.zoom;
    }
}

TEST(RingGeometry, KeepsEverySegmentThatMayShowAndNoMoreThanThePixelsAllow) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    using Segment = std::array<float, 4>;
    // A set of the exact coordinates, so that two rings can be compared segment by segment.
    // Equality works only because the same points are computed with and without a limited view.
    const auto segments = [](const EntityGeometry& g) {
        std::set<Segment> all;
        for (std::size_t i = 0; i + 3 < g.xy.size(); i += 4) {
            all.insert({g.xy[i], g.xy[i + 1], g.xy[i + 2], g.xy[i + 3]});
        }
        return all;
    };
    for (int i = 0; i < 400; ++i) {
        // Powers of ten with random exponents spread the radius evenly over seven orders of
        // magnitude, and the scale below likewise from 1e-6 to 10. Even spreading of the values
        // themselves would leave hardly any small rings.
        const double radius = std::pow(10.0, 7 * unit(random));
        const Vector3 centre(radius * (4 * unit(random) - 2), radius * (4 * unit(random) - 2), 0.0);
        Tree tree;
        tree.InsertPoint(centre, -1);
        const double angle = 6.283185307179586 * unit(random);
        tree.InsertPoint(centre + Vector3(radius * std::cos(angle), radius * std::sin(angle), 0.0), -1);
        DrawnView view;
        view.pixelsPerUnit = std::pow(10.0, 7 * unit(random) - 6);
        // A view from a tenth to ten times the ring's size, near its rim.
        const double size = radius * std::pow(10.0, 2 * unit(random) - 1);
        const Vector3 at =
            centre + Vector3(radius * std::cos(6.3 * unit(random)), radius * std::sin(6.3 * unit(random)), 0);
        view.area.Set(at.x - size * unit(random), at.y - size * unit(random), at.x + size * unit(random),
                      at.y + size * unit(random));
        EntityGeometry kept;
        BuildEntityGeometry(tree, kept, view);
        // The same scale but an area without practical limits gives each segment the ring has at
        // this resolution. With another scale the points would differ and the sets could not be
        // compared.
        DrawnView everywhere{BoundingBox(), view.pixelsPerUnit};
        everywhere.area.Set(-1e300, -1e300, 1e300, 1e300);
        EntityGeometry whole;
        BuildEntityGeometry(tree, whole, everywhere);
        const std::set<Segment> keptSegments = segments(kept);
        const std::set<Segment> wholeSegments = segments(whole);
        const std::string what =
            "radius " + std::to_string(radius) + " at " + std::to_string(view.pixelsPerUnit);
        EXPECT_LE(static_cast<double>(whole.xy.size() / 4),
                  std::max(8.0, 2 * 3.14159265358979323846 * radius * view.pixelsPerUnit))
            << what;
        EXPECT_LE(whole.xy.size() / 4, static_cast<std::size_t>(Tree::SliceCount(radius))) << what;
        // Checked both ways: nothing is kept that the whole ring lacks, and nothing is lost that
        // may show. The second check uses the segment's box, including mere contact, so a slanting
        // segment that only passes near a corner of the view has to be kept too.
        for (const Segment& s : keptSegments) {
            ASSERT_TRUE(wholeSegments.count(s)) << what;
        }
        for (const Segment& s : wholeSegments) {
            BoundingBox box;
            box.Set(std::min(s[0], s[2]), std::min(s[1], s[3]), std::max(s[0], s[2]), std::max(s[1], s[3]));
            const bool meets = box.left <= view.area.right && view.area.left <= box.right &&
                               box.bottom <= view.area.top && view.area.bottom <= box.top;
            if (meets) {
                ASSERT_TRUE(keptSegments.count(s)) << what;
            }
        }
    }
    // A ring whose points GL cannot hold keeps a few, so that it still counts as drawn.
    Tree endless;
    endless.InsertPoint(Vector3(std::numeric_limits<double>::infinity(), 0, 0), -1);
    endless.InsertPoint(Vector3(0, 0, 0), -1);
    DrawnView view{BoundingBox(), 1.0};
    view.area.Set(-100, -100, 100, 100);
    EntityGeometry g;
    BuildEntityGeometry(endless, g, view);
    EXPECT_GT(g.xy.size(), 0u);
    EXPECT_LE(g.xy.size() / 4, 8u);
}

TEST_F(Rendering, ColoursGoToGlAsTheBytesItsOwnDrawingGivesThem) {
    // Every value a level file or the colour dialog gives, the kinds' own colours, values beyond
    // 0 .. 1 and not a number, and single-precision values on both sides of each halfway point, where
    // GL's rounding decides.
    std::vector<double> values = {0.0, 1.0, 0.5, 0.25, 0.7, 0.3, 0.35, -0.2, 1.7, 1e300, std::nan("")};
    for (int v = 0; v < 256; ++v) {
        values.push_back(IntegerToColour(v));
    }
    for (int k = 0; k < 255; ++k) {
        float f = static_cast<float>((k + 0.5) / 255.0);
        for (int i = 0; i < 25; ++i) {
            f = std::nextafter(f, 0.0f);
        }
        for (int i = 0; i < 50; ++i, f = std::nextafter(f, 1.0f)) {
            values.push_back(f);
        }
    }
    ASSERT_LE(values.size(), std::size_t{210 * 85});
    const auto drawn = [&](auto colour) {
        glClear(GL_COLOR_BUFFER_BIT);
        glPushMatrix();
        glLoadIdentity();
        glTranslated(-105, -85, 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            colour(i);
            glRectd(static_cast<double>(i % 210), static_cast<double>(i / 210),
                    static_cast<double>(i % 210 + 1), static_cast<double>(i / 210 + 1));
        }
        glPopMatrix();
        return Pixels();
    };
    const std::vector<unsigned> asDoubles = drawn([&](std::size_t i) { glColor3d(values[i], 0.0, 1.0); });
    const std::vector<unsigned> asBytes = drawn([&](std::size_t i) {
        const std::uint32_t packed = PackedColour(Vector3(values[i], 0.0, 1.0));
        glColor4ubv(reinterpret_cast<const GLubyte*>(&packed));
    });
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t at = (i / 210) * 210 + i % 210;
        ASSERT_EQ(Red(asDoubles[at]), ColourByte(values[i])) << values[i];
        ASSERT_EQ(asBytes[at], asDoubles[at]) << values[i];
    }
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(ColourByte(IntegerToColour(v)), v);
    }
}

TEST_F(Rendering, DrawingChangesNoEntity) {
    Scatter(600, 3000.0);
    // A tree whose width is not its radius yet, a road still being placed, values no file would hold.
    Add<Tree>({{10, 10, 0}, {40, 50, 0}}).SetWidth(3.0);
    Add<Road>({{0, 0, 0}, {30, 10, 0}, {60, -10, 0}, {90, 0, 0}, {95, 5, 0}});
    Add<KVPolygon>({{0, 0, 0}, {std::nan(""), 5, 0}, {5, 5, 0}}).SetColour({7, -1, 0.5});
    Controller().SelectTool(141);
    Controller().SelectEntity(document->GetEntityAt(3));
    const auto state = [&] {
        std::vector<std::pair<std::string, std::uint64_t>> all;
        for (const auto& e : document->Entities()) {
            std::string line;
            e->WriteLine(line, *library);
            const TextureBinding* binding = e->GetTexture();
            line += " " + std::to_string(e->GetWidth()) + " " + std::to_string(e->GetPivot().x) + " " +
                    std::to_string(e->pickIndex.value) + " " +
                    std::to_string(binding ? binding->scale * binding->enabled : -1.0);
            all.emplace_back(line, e->Revision());
        }
        return all;
    };
    const auto before = state();
    const std::uint64_t revision = Entity::AnyRevision();
    for (const double zoom : {1.0, 0.2, 0.02}) {
        frame.camera.ZoomAboutCentre(zoom);
        Render();
        renderer.LimitFrameTime(1e-9);
        for (Render(); renderer.Drawing(); Render()) {
            renderer.PickEntity(frame, *document, {105, 85});
        }
        renderer.LimitFrameTime(0.0);
        for (int x = 0; x < 210; x += 7) {
            renderer.PickEntity(frame, *document, {x, x % 170});
        }
        LevelRenderer band;
        band.KeepGeometry(false);
        band.LimitToRows(40, 60);
        band.Render(frame, *document, markers);
        band.ReleaseContext();
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(Entity::AnyRevision(), revision);
    // The entity being created too.
    ASSERT_TRUE(Controller().BeginCreate("Tree"));
    Controller().GetCurrentEntity()->InsertPoint({0, 0, 0}, -1);
    Controller().GetCurrentEntity()->InsertPoint({30, 40, 0}, -1);
    const std::uint64_t created = Entity::AnyRevision();
    Render();
    renderer.PickEntity(frame, *document, {105, 85});
    EXPECT_EQ(Entity::AnyRevision(), created);
    EXPECT_EQ(Controller().GetCurrentEntity()->GetWidth(), 1.0);
    Controller().EndCreate(true);
    EXPECT_EQ(state(), before);
}

namespace {

// Every kind just inside and just beyond each class: a pixel, a hairline, drawn in full.
template <class Base> class ClassBoundaries : public Base {
protected:
    static constexpr double kZoom = 0.1;
    struct Case {
        const char* what;
        DrawClass expected;
    };

    // Lays out the cases on a grid, each over a large square of its own colour, and returns the
    // expected class of each added entity by position.
    std::vector<Case> AddCases() {
        std::vector<Case> cases;
        int cell = 0;
        const auto place = [&](auto add, const char* what, DrawClass expected) {
            const double x = -950.0 + 160.0 * (cell % 12);
            const double y = -700.0 + 180.0 * (cell / 12);
            ++cell;
            KVPolygon& under = this->template Add<KVPolygon>(
                {{x - 40, y - 40, 0}, {x + 40, y - 40, 0}, {x + 40, y + 40, 0}, {x - 40, y + 40, 0}}, 0);
            under.SetColour({0.1 * (cell % 9), 0.5, 0.2});
            Entity& e = add(x, y);
            e.SetColour({1.0, 0.07 * (cell % 13), 0.7});
            cases.insert(cases.begin(), Case{"under", DrawClass::Full});
            cases.insert(cases.begin(), Case{what, expected});
        };
        // At 10 units a pixel, extents of 9.6 and 10.4 units.
        for (const double size : {9.6, 10.4}) {
            const DrawClass kind = size < 10.0 ? DrawClass::Pixel : DrawClass::Full;
            place(
                [&](double x, double y) -> Entity& {
                    return this->template Add<KVPolygon>(
                        {{x, y, 0}, {x + size, y, 0}, {x + size * 0.3, y + size, 0}}, 0);
                },
                "polygon", kind);
            place(
                [&](double x, double y) -> Entity& {
                    return this->template Add<Building>({{x, y, 0}, {x + size, y + size * 0.5, 0}}, 0);
                },
                "building", kind);
            place(
                [&](double x, double y) -> Entity& {
                    return this->template Add<Sign>({{x, y, 0}, {x + size, y + size, 0}}, 0);
                },
                "sign", kind);
            place(
                [&](double x, double y) -> Entity& {
                    return this->template Add<Tree>({{x, y, 0}, {x + size / 2, y, 0}}, 0);
                },
                "tree", kind);
            // A road's reach grows by half its width.
            place(
                [&](double x, double y) -> Entity& {
                    Entity& road = this->template Add<Road>(
                        {{x, y, 0}, {x + 2, y, 0}, {x + 4, y, 0}, {x + size - 2, y, 0}}, 0);
                    road.SetWidth(2.0);
                    return road;
                },
                "short road", size < 10.0 ? DrawClass::Pixel : DrawClass::Hairline);
            // Long roads: narrower than a pixel they are hairlines, else drawn in full.
            place(
                [&](double x, double y) -> Entity& {
                    Entity& road = this->template Add<Road>(
                        {{x - 60, y - 30, 0}, {x - 20, y + 40, 0}, {x + 20, y - 40, 0}, {x + 60, y + 30, 0}},
                        0);
                    road.SetWidth(size);
                    return road;
                },
                "long road", size < 10.0 ? DrawClass::Hairline : DrawClass::Full);
        }
        // A road still being placed, with its blue tail, is never a hairline.
        place(
            [&](double x, double y) -> Entity& {
                Entity& road =
                    this->template Add<Road>({{x - 60, y, 0}, {x - 20, y + 40, 0}, {x + 20, y, 0}}, 0);
                road.SetWidth(3.0);
                return road;
            },
            "road without a segment", DrawClass::Full);
        return cases;
    }

    void ExpectEveryClassBoundaryDrawnAlike() {
        auto& f = *this;
        f.frame.drawGrid = true;
        f.frame.drawMarkers = false;
        const auto cases = f.AddCases();
        ASSERT_EQ(cases.size(), static_cast<std::size_t>(f.document->GetEntityCount()));
        f.frame.camera.ZoomAboutCentre(kZoom);
        const LevelWindowMap map = f.frame.camera.WindowMap();
        const DetailScale scale{map.UnitsPerPixelX(), map.UnitsPerPixelY(),
                                std::min(map.UnitsPerPixelX(), map.UnitsPerPixelY()), true};
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Entity& e = *f.document->GetEntityAt(static_cast<int>(i));
            EXPECT_EQ(Classify(ReachOf(e), e, scale), cases[i].expected) << cases[i].what << " " << i;
        }
        f.Render();
        const std::vector<unsigned> whole = f.Pixels();
        LevelRenderer fresh;
        fresh.KeepGeometry(false);
        fresh.Render(f.frame, *f.document, f.markers);
        EXPECT_EQ(Base::Differences(whole, f.Pixels()), 0);
        fresh.ReleaseContext();
        f.renderer.LimitFrameTime(1e-9);
        int parts = 0;
        for (f.Render(); f.renderer.Drawing(); f.Render()) {
            ++parts;
        }
        f.renderer.LimitFrameTime(0.0);
        EXPECT_EQ(Base::Differences(whole, f.Pixels()), 0);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (const auto& [first, count] : {std::pair{0, 61}, std::pair{61, 50}, std::pair{111, 59}}) {
            LevelRenderer band;
            band.KeepGeometry(first == 61);
            band.LimitToRows(first, count);
            band.Render(f.frame, *f.document, f.markers);
            band.ReleaseContext();
        }
        EXPECT_EQ(Base::Differences(whole, f.Pixels()), 0);
        // Each entity drawn as a pixel is that pixel, in its colour, and is what a pick there finds.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            Entity* e = f.document->GetEntityAt(static_cast<int>(i));
            if (cases[i].expected != DrawClass::Pixel) {
                continue;
            }
            const WindowPoint at = map.ToWindow(static_cast<float>(ReachOf(*e).bounds.Centre().x),
                                                static_cast<float>(ReachOf(*e).bounds.Centre().y));
            const int x = static_cast<int>(std::floor(at.x));
            const int y = static_cast<int>(std::floor(at.y));
            const std::uint32_t packed = PackedColour(e->GetColour());
            const auto* bytes = reinterpret_cast<const unsigned char*>(&packed);
            EXPECT_EQ(f.gl.ReadPixel(x, y), unsigned(bytes[0]) << 16 | unsigned(bytes[1]) << 8 | bytes[2])
                << cases[i].what;
            EXPECT_EQ(f.renderer.PickEntity(f.frame, *f.document, {x, f.frame.camera.clientHeight - 1 - y}),
                      e)
                << cases[i].what;
        }
        // In full detail the frame is the entities' own drawing.
        f.frame.drawGrid = false;
        f.renderer.ReduceDetail(false);
        f.Render();
        EXPECT_EQ(Base::Differences(f.Pixels(), f.ReferencePass()), 0);
    }
};

class ClassBoundaryRendering : public ClassBoundaries<Rendering> {};
class LayeredClassBoundaryRendering : public ClassBoundaries<LayeredRendering> {};

} // namespace

TEST_F(ClassBoundaryRendering, EveryKindAtEveryClassBoundaryLooksAlikeHoweverDrawn) {
    ExpectEveryClassBoundaryDrawnAlike();
}

TEST_F(LayeredClassBoundaryRendering, EveryKindAtEveryClassBoundaryLooksAlikeHoweverDrawn) {
    ExpectEveryClassBoundaryDrawnAlike();
}

TEST_F(Rendering, ARoadOfMoreSegmentsThanItsOwnDrawSamplesIsDrawnInFull) {
    // 32,769 segments, each rising 80 units and falling back: drawn from its segments' ends only, the
    // strip would be a flat band.
    frame.drawGrid = false;
    std::vector<Vector3> points;
    constexpr int kSegments = 32769;
    for (int s = 0; s < kSegments; ++s) {
        const double x = 30.0 * s - 150.0;
        if (s == 0) {
            points.push_back({x, -40, 0});
        }
        points.push_back({x + 10, 40, 0});
        points.push_back({x + 20, 40, 0});
        points.push_back({x + 30, -40, 0});
    }
    Road& road = Add<Road>({});
    for (const Vector3& p : points) {
        road.InsertPoint(p, -1);
    }
    road.SetWidth(6.0);
    // Every segment sampled as its own Draw samples one segment.
    std::vector<long long> steps(kSegments);
    for (int s = 0; s < kSegments; ++s) {
        steps[s] = RoadSegmentSteps(&points[3 * s]);
    }
    const auto reference = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        glPushMatrix();
        glScaled(frame.camera.zoom, frame.camera.zoom, 1.0);
        glColor3dv(road.GetColour().Components());
        glBegin(GL_TRIANGLE_STRIP);
        for (const RoadStripVertex& v : BuildRoadStrip(points, road.GetWidth(), 0.0, &steps)) {
            glVertex2d(v.x, v.y);
        }
        glEnd();
        glPopMatrix();
        return Pixels();
    };
    for (const Vector3& offset : {Vector3(0, 0, 0), Vector3(150, 0, 0), Vector3(981000, 0, 0)}) {
        frame.camera.MoveBy(offset);
        Render();
        const std::vector<unsigned> drawn = Pixels();
        EXPECT_EQ(Differences(drawn, reference()), 0) << offset.x;
        // The tops of the zig-zag show, 20 units above its segments' ends.
        int tops = 0;
        for (double x = frame.camera.viewBox.left + 0.5; x < frame.camera.viewBox.right; x += 1.0) {
            tops += Level(x, 18.5) != kBackground;
        }
        EXPECT_GT(tops, 10) << offset.x;
        LevelRenderer fresh;
        fresh.KeepGeometry(false);
        fresh.Render(frame, *document, markers);
        EXPECT_EQ(Differences(drawn, Pixels()), 0) << offset.x;
        fresh.ReleaseContext();
    }
    // Zoomed out the strip keeps no more samples than its control polygon has pixels.
    frame.camera.ZoomAboutCentre(0.002);
    DrawnView view{frame.camera.WindowMap().Shown(), LevelRenderer::PixelsPerLevelUnit(frame)};
    EntityGeometry g;
    BuildEntityGeometry(road, g, view);
    const double polygonPixels = kSegments * (2 * std::hypot(10.0, 80.0) + 10.0) * view.pixelsPerUnit;
    EXPECT_LE(g.xy.size() / 2, static_cast<std::size_t>(6 * (polygonPixels + 2 * kSegments)));
    Render();
    const std::vector<unsigned> zoomed = Pixels();
    LevelRenderer fresh;
    fresh.KeepGeometry(false);
    fresh.Render(frame, *document, markers);
    EXPECT_EQ(Differences(zoomed, Pixels()), 0);
    fresh.ReleaseContext();
}

// Enough entities that the reaches and the cells are taken on several threads: every query lists
// what a look at each entity in turn lists, in the same order, entities spanning several cells and
// entities too large for cells included.
TEST_F(Rendering, TheCellIndexOfManyEntitiesListsWhatEachEntityInTurnWould) {
    const BoundingBox areas[] = {BoundingBox({-1000.0, -800.0, 0.0}, {1000.0, 800.0, 0.0}),
                                 BoundingBox({30000.0, -49000.0, 0.0}, {33000.0, -46000.0, 0.0}),
                                 BoundingBox({-60000.0, 20000.0, 0.0}, {-45000.0, 60000.0, 0.0})};
    // Kept clear of the areas' edges, where the two ways of looking may round apart.
    const auto nearAnEdge = [&](const BoundingBox& box) {
        for (const BoundingBox& area : areas) {
            const double sides[] = {box.left - area.right, box.right - area.left, box.bottom - area.top,
                                    box.top - area.bottom};
            for (const double d : sides) {
                if (std::abs(d) < 100.0) {
                    return true;
                }
            }
        }
        return false;
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(-50000.0, 50000.0);
    constexpr int kEntities = 120000;
    for (int i = 0; i < kEntities; ++i) {
        // Mostly small trees and buildings; now and then a building across many cells, or the whole
        // level (a large tree's ring may pass by an area inside it, which only its geometry tells).
        const double size = i % 997 == 0 ? 40000.0 : i % 101 == 0 ? 3000.0 : 20.0;
        double x, y;
        do {
            x = place(random);
            y = place(random);
        } while (nearAnEdge(BoundingBox({x - size, y - size, 0.0}, {x + 2.0 * size, y + 2.0 * size, 0.0})));
        std::unique_ptr<Entity> e;
        if (i % 2 == 0 || size > 20.0) {
            e = std::make_unique<Building>();
        } else {
            e = std::make_unique<Tree>();
        }
        e->InsertPoint(Vector3(x, y, 0.0), -1);
        e->InsertPoint(Vector3(x + size, y + size * 0.5, 0.0), -1);
        document->InsertEntity(document->GetEntityCount(), std::move(e));
    }
    RenderCache cache;
    cache.Update(*document);
    for (const BoundingBox& area : areas) {
        DrawList indexed;
        cache.Query(area, DetailScale{}, indexed, {area, 1.0});
        DrawList each;
        ListEntities(document->Entities(), area, DetailScale{}, each);
        std::vector<std::uint32_t> a, b;
        for (std::size_t i = 0; i < indexed.Size(); ++i) {
            a.push_back(indexed.Position(i));
        }
        for (std::size_t i = 0; i < each.Size(); ++i) {
            b.push_back(each.Position(i));
        }
        EXPECT_GT(a.size(), 10u);
        EXPECT_EQ(a, b) << area.left << " " << area.bottom;
    }
}
