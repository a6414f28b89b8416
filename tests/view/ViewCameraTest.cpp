#include "ViewCamera.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "FakeToolView.h"
#include "RecordingShell.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Compares exactly, without a tolerance. The cases passed here use values that doubles hold
// exactly, such as halves and zooms that are powers of two.
void ExpectBox(const BoundingBox& box, double left, double bottom, double right, double top) {
    EXPECT_EQ(box.left, left);
    EXPECT_EQ(box.bottom, bottom);
    EXPECT_EQ(box.right, right);
    EXPECT_EQ(box.top, top);
}

TEST(ViewCamera, StartsAsANewViewDoes) {
    const ViewCamera camera;
    EXPECT_TRUE(camera.snapToGrid);
    EXPECT_EQ(camera.gridStep, 25.0);
    EXPECT_EQ(camera.zoom, 1.0);
    EXPECT_TRUE(camera.projectionPending);
    ExpectBox(camera.viewBox, 0, 0, 0, 0);
    EXPECT_EQ(camera.GridStepText(), "25.00");
}

TEST(ViewCamera, ProjectionOfSuccessiveResizes) {
    struct Step {
        int width, height;
        int clientWidth, clientHeight;
        BoundingBox viewBox; // bottom, top, right, left
        OrthoProjection projection;
        bool pending;
    };
    const BoundingBox zero;
    // Minimising first changes nothing, not even projectionPending; viewBox and the projection cover
    // every pixel, an odd size's extra unit on the right and at the top; later sizes keep the level
    // point at the middle pixel, so that resizing back and forth does not creep by half pixels. An
    // empty size keeps the last visible one for the conversions.
    const std::vector<Step> steps = {
        {0, 0, 0, 0, zero, {0, 0, 0, 0}, true},
        {801, 601, 801, 601, {{-400, -300, 0}, {401, 301, 0}}, {-400, 401, -300, 301}, false},
        {801, 601, 801, 601, {{-400, -300, 0}, {401, 301, 0}}, {-400, 401, -300, 301}, false},
        {0, 0, 801, 601, {{-400, -300, 0}, {401, 301, 0}}, {-400, 401, -300, 301}, false},
        {0, 100, 801, 601, {{-400, -300, 0}, {401, 301, 0}}, {-400, 401, -300, 301}, false},
        {200, 100, 200, 100, {{-100, -50, 0}, {100, 50, 0}}, {-100, 100, -50, 50}, false},
        {3, 1, 3, 1, {{-1, 0, 0}, {2, 1, 0}}, {-1, 2, 0, 1}, false},
        {1000, 999, 1000, 999, {{-500, -499, 0}, {500, 500, 0}}, {-500, 500, -499, 500}, false},
    };
    ViewCamera camera;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        camera.Resize(s.width, s.height);
        EXPECT_EQ(camera.clientWidth, s.clientWidth);
        EXPECT_EQ(camera.clientHeight, s.clientHeight);
        ExpectBox(camera.viewBox, s.viewBox.left, s.viewBox.bottom, s.viewBox.right, s.viewBox.top);
        EXPECT_EQ(camera.GetProjection(), s.projection);
        EXPECT_EQ(camera.projectionPending, s.pending);
    }
    EXPECT_FALSE(camera.SetProjection(0, 0));
    EXPECT_TRUE(std::isfinite(camera.ClientToLevel({1, 1}, false).x));
}

TEST(ViewCamera, AResizeKeepsThePannedCentre) {
    ViewCamera camera;
    camera.Resize(800, 600);
    camera.Pan({100, 100}, {20, 140}); // 80 pixels left, 40 down: 100 units right, 50 units up
    ExpectBox(camera.viewBox, -300, -250, 500, 350);
    EXPECT_EQ(camera.GetProjection(), (OrthoProjection{-300, 500, -250, 350}));
    // The pan moved the centre to (100,50). Half of 400 by 200 around it gives -100 to 300 and -50
    // to 150.
    camera.Resize(400, 200);
    ExpectBox(camera.viewBox, -100, -50, 300, 150);
    EXPECT_EQ(camera.GetProjection(), (OrthoProjection{-100, 300, -50, 150}));
}

TEST(ViewCamera, MovingKeepsTheFirstProjectionsShape) {
    ViewCamera camera;
    camera.Resize(1281, 1023);
    camera.MoveBy({100, -50, 0});
    ExpectBox(camera.viewBox, -540, -561, 741, 462);
    EXPECT_EQ(camera.GetProjection(), (OrthoProjection{-540, 741, -561, 462}));
}

TEST(ViewCamera, ViewportUsesPhysicalPixels) {
    ViewCamera camera;
    camera.Resize(801, 600);
    EXPECT_EQ(camera.GetViewport(1.0), (ViewViewport{0, 0, 801, 600}));
    EXPECT_EQ(camera.GetViewport(2.0), (ViewViewport{0, 0, 1602, 1200}));
    // 801 times 1.5 is 1201.5, which is rounded up to 1202 and not cut off.
    EXPECT_EQ(camera.GetViewport(1.5), (ViewViewport{0, 0, 1202, 900}));
    // The level stays at one unit per logical pixel.
    EXPECT_EQ(camera.GetProjection(), (OrthoProjection{-400, 401, -300, 300}));
}

TEST(ViewCamera, PanningFollowsTheHandAtAFifthOfAGridStepPerFourPixels) {
    // At step 25 a fifth is 5 units, and 100 pixels hold 25 groups of four, so the shift is 125.
    // At step 100 it is 20 times 25, which is 500. Dragging right moves the box left.
    for (const auto& [step, shift] : {std::pair{25.0, 125.0}, std::pair{100.0, 500.0}}) {
        ViewCamera camera;
        camera.Resize(800, 600);
        camera.gridStep = step;
        camera.Pan({10, 10}, {110, 10});
        ExpectBox(camera.viewBox, -400 - shift, -300, 400 - shift, 300);
    }
}

TEST(ViewCamera, ClientAndLevelConvertBothWays) {
    ViewCamera camera;
    camera.Resize(800, 600);
    EXPECT_EQ(camera.ClientToLevel({0, 0}, false), Vector3(-400, 300, 0));
    EXPECT_EQ(camera.ClientToLevel({400, 300}, false), Vector3(0, 0, 0));
    EXPECT_EQ(camera.ClientToLevel({800, 600}, false), Vector3(400, -300, 0));
    EXPECT_EQ(camera.ClientToLevel({-10, 610}, false), Vector3(-410, -310, 0));

    ClientPoint point{7, 7};
    EXPECT_TRUE(camera.LevelToClient({0, 0, 0}, point));
    EXPECT_EQ(point, (ClientPoint{400, 300}));
    EXPECT_TRUE(camera.LevelToClient({400, -300, 0}, point)); // the borders are inside
    EXPECT_EQ(point, (ClientPoint{800, 600}));
    EXPECT_TRUE(camera.LevelToClient({-0.5, 0.5, 0}, point)); // the pixel that shows it
    EXPECT_EQ(point, (ClientPoint{399, 299}));
    point = {7, 7};
    EXPECT_FALSE(camera.LevelToClient({400.5, 0, 0}, point));
    EXPECT_FALSE(camera.LevelToClient({0, -300.5, 0}, point));
    EXPECT_EQ(point, (ClientPoint{7, 7}));

    // Grid points come back to the pixel they came from, also after a pan.
    camera.Pan({0, 0}, {-40, 20});
    for (int y = -275; y <= 325; y += 25) {
        for (int x = -350; x <= 450; x += 25) {
            ClientPoint client;
            ASSERT_TRUE(camera.LevelToClient({double(x), double(y), 0}, client)) << x << "," << y;
            EXPECT_EQ(camera.ClientToLevel(client, false), Vector3(x, y, 0)) << x << "," << y;
        }
    }
}

// Every client pixel converts to the level position GL draws at that pixel's top-left corner, and
// back to the same pixel, at any size (odd or even, reached by any resizes), zoom, pan and device
// pixel ratio: the viewport, the projection and the model-view zoom are what the frame is drawn with.
TEST(ViewCamera, ConversionsAreTheExactInversesOfTheDrawnProjection) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1},     {2, 3},      {7, 2},       {640, 480},
                          {801, 601}, {1600, 897}, {1999, 2000}, {2000, 1}};
    ViewCamera camera;
    camera.Resize(1280, 1024);
    for (const Size& size : sizes) {
        for (const double zoom : {1.0, 1.25, 0.1, 3.0, 256.0, 1e-4}) {
            camera.ZoomAboutCentre(1.0);
            camera.Resize(size.width, size.height);
            camera.ZoomAbout(zoom, {size.width / 3, size.height / 3});
            camera.Pan({0, 0}, {7, -3});
            for (const double ratio : {1.0, 2.0, 3.0}) {
                const ViewViewport viewport = camera.GetViewport(ratio);
                const OrthoProjection& p = camera.GetProjection();
                const auto trace = std::to_string(size.width) + "x" + std::to_string(size.height) + " zoom " +
                                   std::to_string(zoom) + " ratio " + std::to_string(ratio);
                for (int y = 0; y < size.height; y += std::max(1, size.height / 7)) {
                    for (int x = 0; x < size.width; x += std::max(1, size.width / 7)) {
                        const Vector3 q = camera.ClientToLevel({x, y}, false);
                        // Where GL puts q, in logical pixels from the bottom left.
                        const double drawnX =
                            (q.x * camera.zoom - p.left) / (p.right - p.left) * viewport.width / ratio;
                        const double drawnY =
                            (q.y * camera.zoom - p.bottom) / (p.top - p.bottom) * viewport.height / ratio;
                        ASSERT_NEAR(drawnX, x, 1e-6) << trace << " at " << x << "," << y;
                        ASSERT_NEAR(drawnY, size.height - y, 1e-6) << trace << " at " << x << "," << y;
                        ClientPoint back{-1, -1};
                        ASSERT_TRUE(camera.LevelToClient(q, back)) << trace;
                        ASSERT_EQ(back, (ClientPoint{x, y})) << trace;
                        // A point inside the pixel is shown by it too.
                        const Vector3 inside(q.x + 0.5 / zoom, q.y - 0.5 / zoom, 0.0);
                        ASSERT_TRUE(camera.LevelToClient(inside, back)) << trace;
                        ASSERT_EQ(back, (ClientPoint{x, y})) << trace;
                    }
                }
            }
        }
    }
}

TEST(ViewCamera, PointsFarOutsideTheViewSaturate) {
    ViewCamera camera;
    camera.Resize(800, 600);
    // Converting a double beyond the range of int is undefined in C++, so the result has to be
    // limited first. Both coordinates end at the largest int, because a level y far below the view
    // is a large client y.
    const ClientPoint far = camera.LevelToClientAnywhere({1e300, -1e300, 0});
    EXPECT_EQ(far.x, std::numeric_limits<int>::max());
    EXPECT_EQ(far.y, std::numeric_limits<int>::max());
    const ClientPoint pivot = camera.LevelToClientAnywhere({500, 400, 0});
    EXPECT_EQ(pivot, (ClientPoint{900, -100}));
}

TEST(ViewCamera, SnapsToTheNearestGridPoint) {
    ViewCamera camera;
    struct Case {
        double in, out;
    };
    // Exact halves do not behave alike on both sides of zero: 12.5 goes to 25 and -12.5 to 0,
    // while 37.5 and -37.5 go to 50 and -50. Changing the rounding method would easily alter one
    // of these cases.
    for (const Case& c : {Case{12.4, 0}, Case{12.6, 25}, Case{-12.6, -25}, Case{12.5, 25}, Case{-12.5, 0},
                          Case{-37.5, -50}, Case{37.5, 50}, Case{0, 0}, Case{-1000.1, -1000}}) {
        const Vector3 q = camera.SnapToGrid({c.in, c.in, 0});
        EXPECT_NEAR(q.x, c.out, 1e-9) << c.in;
        EXPECT_NEAR(q.y, c.out, 1e-9) << c.in;
        EXPECT_EQ(q.z, 0);
    }
    camera.gridStep = 0.75;
    // 1.2 is 1.6 steps of 0.75, and the nearest whole number of steps, 2, gives 1.5.
    EXPECT_NEAR(camera.SnapToGrid({1.2, -1.2, 0}).x, 1.5, 1e-12);
    EXPECT_NEAR(camera.SnapToGrid({1.2, -1.2, 0}).y, -1.5, 1e-12);
}

TEST(ViewCamera, SnappedMarkerPoint) {
    ViewCamera camera;
    camera.Resize(800, 600);
    // Pixel (410,290) is level (10,10), which snaps to (0,0) and so comes back as pixel (400,300).
    EXPECT_EQ(camera.SnappedClientPoint({410, 290}, true), (ClientPoint{400, 300}));
    EXPECT_EQ(camera.SnappedClientPoint({425, 225}, false), (ClientPoint{425, 225}));
    camera.snapToGrid = false;
    EXPECT_EQ(camera.SnappedClientPoint({410, 290}, true), (ClientPoint{410, 290}));
    // A grid point outside the view leaves the point as it is.
    camera.snapToGrid = true;
    camera.Resize(790, 590); // viewBox -395..395: the grid point at 400 lies outside
    // Pixel 789 is level x 394, whose nearest grid point is 400. The box ends at 395, so there is
    // no marker position inside the view and the input is returned.
    EXPECT_EQ(camera.SnappedClientPoint({789, 100}, true), (ClientPoint{789, 100}));
}

TEST(ViewCamera, GridSeries) {
    ViewCamera camera;
    for (double expected : {50.0, 75.0, 100.0, 250.0, 500.0, 750.0, 1000.0, 2500.0}) {
        camera.ChangeGridStep(+1);
        EXPECT_DOUBLE_EQ(camera.gridStep, expected);
    }
    camera.gridStep = 25;
    // The rounding errors of the doubles make the series skip 0.01 after 0.025.
    for (double expected : {10.0, 7.5, 5.0, 2.5, 1.0, 0.75, 0.5, 0.25, 0.1, 0.075, 0.05, 0.025, 0.0075}) {
        camera.ChangeGridStep(-1);
        EXPECT_DOUBLE_EQ(camera.gridStep, expected);
    }
    struct Case {
        double from;
        int direction;
        double to;
    };
    // A step that is not on the series is accepted as well: 3 goes up to 5.5 and down to 0.75.
    // Direction 0 leaves the step alone.
    for (const Case& c : {Case{100, +1, 250}, Case{10, -1, 7.5}, Case{1, -1, 0.75}, Case{0.75, +1, 1},
                          Case{3, +1, 5.5}, Case{3, -1, 0.75}, Case{25, 0, 25}}) {
        camera.gridStep = c.from;
        camera.ChangeGridStep(c.direction);
        EXPECT_DOUBLE_EQ(camera.gridStep, c.to) << c.from << " " << c.direction;
    }
}

TEST(ViewCamera, GridSeriesEnds) {
    ViewCamera camera;
    // Far down the series the step gets tiny but stays a positive number.
    for (int i = 0; i < 2000; ++i) {
        // The step must never underflow to zero, because snapping to a step of zero has no
        // meaningful result.
        camera.ChangeGridStep(-1);
        ASSERT_GT(camera.gridStep, 0.0);
        ASSERT_TRUE(std::isfinite(camera.gridStep));
    }
    // Up the series it stops at its last finite step rather than becoming infinite.
    camera.gridStep = 25;
    for (int i = 0; i < 2000; ++i) {
        camera.ChangeGridStep(+1);
    }
    EXPECT_TRUE(std::isfinite(camera.gridStep));
    EXPECT_GT(camera.gridStep, 1e307);
    // With a step above 1e307 the snap must still not overflow into infinity or produce a value
    // that is no number.
    const Vector3 snapped = camera.SnapToGrid({10, 10, 0});
    EXPECT_TRUE(std::isfinite(snapped.x) && std::isfinite(snapped.y));
}

TEST(ViewCamera, TheDialogsStepMustBeAPositiveNumber) {
    ViewCamera camera;
    // The infinite value and the one that is no number need their own cases, since a check for
    // values above zero would let infinity through. A refused step leaves the old one in place.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_FALSE(camera.SetGridStep(bad)) << bad;
        EXPECT_EQ(camera.gridStep, 25.0);
    }
    EXPECT_TRUE(camera.SetGridStep(0.5));
    EXPECT_EQ(camera.GridStepText(), "0.50");
}

TEST(ViewCamera, GridStepTextIgnoresTheProcessLocale) {
    // The text is copied because the pointer that setlocale returns may be invalidated by a later
    // call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The second condition covers a locale that was accepted but uses no decimal comma. The
    // setting has then already changed, so it is restored before the skip.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::localeconv()->decimal_point[0] != ',') {
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    ViewCamera camera;
    camera.gridStep = 7.5;
    const std::string text = camera.GridStepText();
    // The locale applies to the whole process, so it goes back before the expectation runs and a
    // failure cannot affect the tests that follow.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text, "7.50");
}

// Positions snap while an entity is being created or a tool is live, and at no other time.
TEST(ViewCamera, SnappingRuleFollowsTheController) {
    const EditorServices services("no-icons", "no-textures");
    RecordingShell shell;
    const auto document = services.NewDocument(shell);
    document->OnNewDocument();
    EditController& controller = *EditController::Of(*document);
    ViewCamera camera;
    camera.Resize(800, 600);
    camera.gridStep = 10;
    const ClientPoint p{425, 225};
    const Vector3 raw(25, 75, 0);
    const Vector3 snapped(30, 80, 0);
    // Both the camera and the rule are evaluated anew on each call, so the same expression shows
    // the effect of each state change below. With step 10 the raw (25,75) lies halfway between
    // grid points and snaps to (30,80).
    const auto position = [&] { return camera.ClientToLevel(p, ViewCamera::SnapRuleApplies(&controller)); };

    EXPECT_FALSE(ViewCamera::SnapRuleApplies(nullptr));
    EXPECT_EQ(position(), raw); // Select
    ASSERT_TRUE(controller.BeginCreate("Tree"));
    EXPECT_EQ(position(), snapped);
    camera.snapToGrid = false;
    EXPECT_EQ(position(), raw);
    camera.snapToGrid = true;
    controller.GetCurrentEntity()->InsertPoint({0, 0, 0}, -1);
    controller.GetCurrentEntity()->InsertPoint({5, 0, 0}, -1);
    controller.EndCreate(false);
    controller.SelectTool(CommandTranslate);
    EXPECT_EQ(position(), raw); // a tool chosen but no button held
    ASSERT_TRUE(controller.StartTool());
    EXPECT_EQ(position(), snapped);
    controller.EndTool(true);
    controller.SelectTool(-1);
    EXPECT_EQ(position(), raw);
}

TEST(ViewCamera, ZoomingAboutAPointKeepsItsLevelPositionUnderIt) {
    struct Case {
        int width, height;
        double zoom;
        ClientPoint point;
    };
    const Case cases[] = {
        {800, 600, 1.25, {0, 0}},      {800, 600, 0.8, {799, 599}}, {801, 601, 3.0, {123, 457}},
        {800, 600, 256.0, {400, 300}}, {800, 600, 1e-4, {17, 590}}, {640, 480, 1.25 * 1.25, {-30, 700}},
    };
    for (const Case& c : cases) {
        ViewCamera camera;
        camera.Resize(c.width, c.height);
        camera.Pan({0, 0}, {37, -11});
        const Vector3 before = camera.ClientToLevel(c.point, false);
        camera.ZoomAbout(c.zoom, c.point);
        EXPECT_EQ(camera.zoom, c.zoom);
        const Vector3 after = camera.ClientToLevel(c.point, false);
        const double unit = 1e-9 * std::max(1.0, 1.0 / c.zoom);
        EXPECT_NEAR(after.x, before.x, unit) << c.zoom;
        EXPECT_NEAR(after.y, before.y, unit) << c.zoom;
        // One level unit is zoom pixels, in both directions.
        const Vector3 right = camera.ClientToLevel({c.point.x + 100, c.point.y - 100}, false);
        EXPECT_NEAR((right.x - after.x) * c.zoom, 100.0, 1e-6);
        EXPECT_NEAR((right.y - after.y) * c.zoom, 100.0, 1e-6);
        // The projection is viewBox at the zoom, as the model-view scale expects.
        EXPECT_DOUBLE_EQ(camera.GetProjection().left, camera.viewBox.left * c.zoom);
        EXPECT_DOUBLE_EQ(camera.GetProjection().top, camera.viewBox.top * c.zoom);
    }
}

TEST(ViewCamera, SnappingStaysOnTheGridStepAtAnyZoom) {
    for (const double zoom : {0.01, 0.5, 1.25, 8.0}) {
        ViewCamera camera;
        camera.Resize(800, 600);
        camera.ZoomAbout(zoom, {123, 45});
        for (const ClientPoint p : {ClientPoint{0, 0}, ClientPoint{401, 299}, ClientPoint{777, 555}}) {
            const Vector3 raw = camera.ClientToLevel(p, false);
            const Vector3 snapped = camera.ClientToLevel(p, true);
            // The remainder is taken to the nearest multiple, so a value slightly below a grid
            // line gives a tiny negative number and not one close to 25.
            EXPECT_NEAR(std::remainder(snapped.x, 25.0), 0.0, 1e-6) << zoom;
            EXPECT_NEAR(std::remainder(snapped.y, 25.0), 0.0, 1e-6) << zoom;
            // The nearest grid point is at most half a step of 25 away on each axis, whatever the
            // zoom.
            EXPECT_LE(std::abs(snapped.x - raw.x), 12.5 + 1e-6) << zoom;
            EXPECT_LE(std::abs(snapped.y - raw.y), 12.5 + 1e-6) << zoom;
        }
    }
}

TEST(ViewCamera, ZoomStaysInItsRangeAndShowsAsAPercentage) {
    ViewCamera camera;
    camera.ZoomAbout(2.0, {0, 0});
    EXPECT_EQ(camera.zoom, 1.0) << "no view yet";
    camera.Resize(800, 600);
    // Zooms out of range are clamped, 1e9 to 25600% and 1e-9 to 0.01%. The text cuts digits off
    // and does not round: 1.25 cubed is 1.953125 and shows as 195%.
    const std::pair<double, const char*> cases[] = {
        {1.0, "100%"},   {1.25, "125%"},    {0.8, "80%"}, {1e9, "25600%"},
        {1e-9, "0.01%"}, {0.0999, "9.99%"}, {0.1, "10%"}, {1.25 * 1.25 * 1.25, "195%"},
    };
    for (const auto& [zoom, text] : cases) {
        camera.ZoomAboutCentre(zoom);
        EXPECT_EQ(camera.ZoomText(), text) << zoom;
    }
    // A value that is no number fails ordinary range comparisons, so it must be refused outright.
    // The 195% expected here is left over from the last case above, so the order of the cases
    // matters.
    camera.ZoomAboutCentre(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(camera.ZoomText(), "195%");
}

TEST(ViewCamera, ZoomingAboutTheCentreAndBackRestoresTheFirstView) {
    ViewCamera camera;
    camera.Resize(800, 600);
    camera.Pan({0, 0}, {40, 20});
    const BoundingBox panned = camera.viewBox;
    camera.ZoomAboutCentre(4.0);
    // The pan put the centre at (-50,25). At zoom 4 the view shows 200 by 150 units, which is 100
    // and 75 to each side.
    ExpectBox(camera.viewBox, -50 - 100, 25 - 75, -50 + 100, 25 + 75);
    camera.ZoomAboutCentre(1.0);
    ExpectBox(camera.viewBox, panned.left, panned.bottom, panned.right, panned.top);
    EXPECT_EQ(camera.GetProjection(),
              (OrthoProjection{panned.left, panned.right, panned.bottom, panned.top}));
    // A resize keeps the centre and the zoom.
    camera.ZoomAboutCentre(2.0);
    camera.Resize(400, 200);
    ExpectBox(camera.viewBox, -50 - 100, 25 - 50, -50 + 100, 25 + 50);
    // Resetting drops both the pan and the zoom but keeps the client size of 400 by 200, so the
    // box is centred on the origin again.
    camera.ResetView();
    EXPECT_EQ(camera.zoom, 1.0);
    ExpectBox(camera.viewBox, -200, -100, 200, 100);
}

TEST(ViewCamera, PanningMovesThePictureByTheSamePixelsAtAnyZoom) {
    for (const double zoom : {1.0, 2.0, 0.01, 256.0}) {
        for (const double step : {25.0, 100.0}) {
            ViewCamera camera;
            camera.Resize(800, 600);
            camera.gridStep = step;
            camera.ZoomAboutCentre(zoom);
            const Vector3 before = camera.ClientToLevel({300, 300}, false);
            camera.Pan({10, 10}, {110, 10});
            // A drag of 100 pixels moves the picture by five times the grid step in pixels, 125
            // for step 25. What was under pixel 300 is then under 425, at whichever zoom.
            const Vector3 after = camera.ClientToLevel({300 + int(step * 5), 300}, false);
            EXPECT_NEAR(after.x, before.x, 1e-9 / zoom) << zoom << " " << step;
        }
    }
    // A wheel notch is an eighth of the view.
    ViewCamera camera;
    camera.Resize(800, 600);
    camera.ZoomAboutCentre(0.5);
    camera.PanByViewSize(0.125, -0.25);
    // At zoom 0.5 the view shows 1600 by 1200 units. An eighth of the width is 200 to the right,
    // and a quarter of the height is 300 downwards.
    ExpectBox(camera.viewBox, -800 + 200, -600 - 300, 800 + 200, 600 - 300);
}

TEST(ViewCamera, FittingShowsTheBoundsWithAMargin) {
    ViewCamera camera;
    BoundingBox bounds;
    bounds.Set(1000, 2000, 1400, 2100);
    EXPECT_FALSE(camera.Fit(bounds)) << "no view yet";
    camera.Resize(800, 600);
    ASSERT_TRUE(camera.Fit(bounds));
    // 440 by 110 units with the margins: the width decides.
    EXPECT_DOUBLE_EQ(camera.zoom, 800 / 440.0);
    EXPECT_DOUBLE_EQ(camera.viewBox.Centre().x, 1200);
    EXPECT_DOUBLE_EQ(camera.viewBox.Centre().y, 2050);
    EXPECT_NEAR(camera.viewBox.left, 1000 - 20, 1e-9);
    EXPECT_NEAR(camera.viewBox.right, 1400 + 20, 1e-9);

    // Tiny bounds stop at the largest zoom; a point is only centred on.
    bounds.Set(5, 5, 5.001, 5);
    ASSERT_TRUE(camera.Fit(bounds));
    EXPECT_EQ(camera.zoom, ViewCamera::kMaxZoom);
    camera.ZoomAboutCentre(3.0);
    bounds.Set(-7, 9, -7, 9);
    ASSERT_TRUE(camera.Fit(bounds));
    // A point gives no size to derive a zoom from, so the zoom of 3 set just before is kept while
    // the centre moves.
    EXPECT_EQ(camera.zoom, 3.0);
    EXPECT_EQ(camera.viewBox.Centre(), Vector3(-7, 9, 0));
    // Huge bounds stop at the smallest.
    bounds.Set(-1e12, -1e12, 1e12, 1e12);
    ASSERT_TRUE(camera.Fit(bounds));
    EXPECT_EQ(camera.zoom, ViewCamera::kMinZoom);

    const BoundingBox before = camera.viewBox;
    bounds.Set(0, 0, std::numeric_limits<double>::infinity(), 1);
    // Bounds that are infinite or inverted are refused before anything is changed, which the
    // unchanged box and zoom below confirm.
    EXPECT_FALSE(camera.Fit(bounds));
    bounds.Set(10, 0, 0, 10); // inverted
    EXPECT_FALSE(camera.Fit(bounds));
    EXPECT_EQ(camera.viewBox.left, before.left);
    EXPECT_EQ(camera.zoom, ViewCamera::kMinZoom);
}

} // namespace
