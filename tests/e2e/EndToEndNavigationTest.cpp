#include "RunningEditor.h"

#include "CommandIds.h"
#include "CtreeLevelHierarchy.h"
#include "LevelExtent.h"
#include "TempDir.h"
#include "XPointer.h"

#include <QScreen>

#include <X11/keysym.h>

#include <cmath>

namespace {

// X reports a wheel notch as a click of a button, 4 for away from the user and 5 for back.
constexpr unsigned kWheelAway = 4;
constexpr unsigned kWheelBack = 5;

} // namespace

class EndToEndNavigationTest : public QObject {
    Q_OBJECT

private:
    static ViewCamera& Camera(const RunningEditor& editor) { return editor.View()->Camera(); }
    static QString ZoomPane(const RunningEditor& editor) { return editor.Frame().PaneText(4); }
    // Where a real click at a pixel of a view places a new tree's first point (the pointer passing
    // over another view of the level could only move its second); the tree is then given up.
    static Vector3 ClickedPoint(EditController& controller, const QWidget& view, QPoint pixel) {
        Vector3 placed(std::nan(""), std::nan(""), 0);
        if (!controller.BeginCreate("Tree") || !ClickXButton(view, pixel, 1)) {
            return placed;
        }
        if (QTest::qWaitFor([&controller] { return controller.GetCurrentEntity()->GetPointCount() > 0; })) {
            placed = controller.GetCurrentEntity()->GetPoint(0);
        }
        controller.EndCreate(true);
        return placed;
    }

private slots:
    void theWheelZoomsAboutThePointerWithControlAndPansWithout() {
        RunningEditor editor({"levels/town.kv"});
        QVERIFY(editor.started);
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("100%"));
        CviewLevel* view = editor.View();
        // Deliberately off centre: a zoom about the middle of the view would shift the level point
        // under the pointer and fail the check below.
        const QPoint p(view->width() / 4, view->height() / 3);
        const Vector3 under = Camera(editor).ClientToLevel({p.x(), p.y()}, false);

        QVERIFY(ClickXButton(*view, p, kWheelAway, {XK_Control_L}));
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("125%"));
        const Vector3 after = Camera(editor).ClientToLevel({p.x(), p.y()}, false);
        QVERIFY(std::abs(after.x - under.x) < 1e-6 && std::abs(after.y - under.y) < 1e-6);
        QVERIFY(ClickXButton(*view, p, kWheelBack, {XK_Control_L}));
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("100%"));

        // A copy, because the turns below change the camera's own box.
        const BoundingBox start = Camera(editor).viewBox;
        const double height = start.top - start.bottom;
        const double width = start.right - start.left;
        QVERIFY(ClickXButton(*view, p, kWheelAway));
        // One notch pans by an eighth of the view: a view 400 high moves up by 50. With Shift the
        // same notch moves it left by an eighth of its width.
        QTRY_VERIFY(std::abs(Camera(editor).viewBox.bottom - (start.bottom + height / 8)) < 1e-9);
        QVERIFY(ClickXButton(*view, p, kWheelAway, {XK_Shift_L}));
        QTRY_VERIFY(std::abs(Camera(editor).viewBox.left - (start.left - width / 8)) < 1e-9);
        QCOMPARE(ZoomPane(editor), QStringLiteral("100%"));
    }

    // A wheel turned under a still pointer moves the level under it: panes 1 and 2 show what is
    // there now.
    void thePanesFollowTheLevelMovingUnderAStillPointer() {
        RunningEditor editor({"levels/town.kv"});
        QVERIFY(editor.started);
        CviewLevel* view = editor.View();
        // The camera must know the view's real height before level points are turned into client
        // points.
        QTRY_VERIFY(Camera(editor).clientHeight == view->height());
        // The ground lies under everything else: just above its top edge there is nothing, an
        // eighth of the view further up the level is on it.
        CdocMain& level = *editor.Document();
        BoundingBox ground;
        QVERIFY(level.GetEntityAt(level.GetEntityCount() - 1)->GetBounds(ground));
        const BoundingBox shown = Camera(editor).viewBox;
        const double eighth = (shown.top - shown.bottom) / 8;
        // The point lies half an eighth above the ground, and a notch back lowers the view by an
        // eighth. With a view 800 high it starts 50 above the ground's edge and ends 50 below it.
        // It must be inside the view from the start to be pointed at.
        QVERIFY(ground.top + eighth / 2 < shown.top);
        ClientPoint p;
        QVERIFY(Camera(editor).LevelToClient({ground.Centre().x, ground.top + eighth / 2, 0}, p));
        const QPoint at(p.x, p.y);
        QVERIFY(ClickXButton(*view, at, kWheelBack));
        QTRY_VERIFY(Camera(editor).viewBox.top < shown.top);
        const Vector3 under = Camera(editor).ClientToLevel(p, false);
        // The pointer has not moved, so this text can only be right if the pan itself refreshed
        // the pane.
        QTRY_COMPARE(editor.Frame().PaneText(1), QString::asprintf("%.3f,%.3f", under.x, under.y));
        QVERIFY(under.y < ground.top);
        // The pick gives an index, negative for nothing. Something lying on the ground may be hit
        // first, so the expected name comes from the pick and not from the ground.
        const int picked = view->PickEntity(p);
        QVERIFY(picked >= 0);
        QCOMPARE(editor.Frame().PaneText(2), QString::fromStdString(level.GetEntityAt(picked)->GetName()));
        // Turned away again, nothing is under it.
        QVERIFY(ClickXButton(*view, at, kWheelAway));
        QTRY_COMPARE(editor.Frame().PaneText(2), QString());
    }

    void theZoomKeysAndFitting() {
        RunningEditor editor({"levels/town.kv"});
        QVERIFY(editor.started);
        // X delivers keys to whatever has the focus, so the window and then the view must have it
        // before the first key.
        editor.Activate();
        editor.View()->setFocus();
        const Vector3 centre = Camera(editor).viewBox.Centre();
        // Each key changes the zoom by a factor of 1.25 and the pane rounds it: 125, then 156.25
        // shown as 156, then 195.3 shown as 195, and back the same way.
        QVERIFY(PressXKeys({XK_Control_L, XK_equal}));
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("125%"));
        QVERIFY(PressXKeys({XK_Control_L, XK_Shift_L, XK_equal})); // Ctrl++ on a US keyboard
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("156%"));
        QVERIFY(PressXKeys({XK_Control_L, XK_KP_Add}));
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("195%"));
        QVERIFY(PressXKeys({XK_Control_L, XK_KP_Subtract}));
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("156%"));
        QVERIFY(PressXKeys({XK_Control_L, XK_minus}));
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("125%"));
        // The keys zoom about the middle of the view, unlike the wheel, which holds the point
        // under the pointer.
        QCOMPARE(Camera(editor).viewBox.Centre(), centre);
        QVERIFY(PressXKeys({XK_Control_L, XK_0}));
        QTRY_COMPARE(ZoomPane(editor), QStringLiteral("100%"));
        // The grid keeps its own keypad keys.
        QCOMPARE(editor.Frame().PaneText(3), QStringLiteral("25.00"));

        // Home shows the whole town.
        QVERIFY(PressXKeys({XK_Home}));
        // Waits for the fit to take effect, since the box checks below do not poll.
        QTRY_VERIFY(ZoomPane(editor) != QStringLiteral("100%"));
        BoundingBox all;
        QVERIFY(LevelExtent(*editor.Document(), all));
        const BoundingBox& shown = Camera(editor).viewBox;
        // Strict on all four sides, so the fit must leave a margin around the town.
        QVERIFY(shown.left < all.left && all.right < shown.right && shown.bottom < all.bottom &&
                all.top < shown.top);
        QVERIFY(std::abs(Camera(editor).viewBox.Centre().x - all.Centre().x) < 1e-9);

        // F needs a selection; with one it shows the selection whole.
        QVERIFY(!editor.Frame().CommandAction(CommandFitSelection)->isEnabled());
        Entity* water = editor.Document()->GetEntityAt(editor.Document()->GetEntityCount() - 2);
        editor.Controller()->SelectEntity(water);
        QTRY_VERIFY(editor.Frame().CommandAction(CommandFitSelection)->isEnabled());
        editor.Activate();
        editor.View()->setFocus();
        QVERIFY(PressXKeys({XK_f}));
        BoundingBox box;
        QVERIFY(EntityExtent(*water, box));
        QTRY_VERIFY(std::abs(Camera(editor).viewBox.Centre().x - box.Centre().x) < 1e-9);
        QVERIFY(std::abs(Camera(editor).viewBox.Centre().y - box.Centre().y) < 1e-9);
    }

    // The main window made 1600 by 1000: with snapping off, a point 400 pixels above the view's
    // middle is 400 units above it, whatever the view's height.
    void distancesInTheViewAreExactAfterTheMainWindowIsResized() {
        RunningEditor editor;
        QVERIFY(editor.started);
        editor.Frame().resize(1600, 1000);
        CviewLevel* view = editor.View();
        QTRY_VERIFY(view->height() > 800 && Camera(editor).clientHeight == view->height() &&
                    Camera(editor).clientWidth == view->width());
        Camera(editor).snapToGrid = false;
        const QPoint middle(view->width() / 2, view->height() / 2);
        const Vector3 at = ClickedPoint(*editor.Controller(), *view, middle);
        for (const int up : {3, 100, 200, 300, 400}) {
            const Vector3 above = ClickedPoint(*editor.Controller(), *view, middle - QPoint(0, up));
            QCOMPARE(above.x, at.x);
            QCOMPARE(above.y - at.y, double(up));
        }
    }

    // The view in a window of its own, resized through odd and even sizes from 1 to 2000 pixels:
    // the picture puts each level unit on one pixel with the level origin at the middle, and a real
    // click at any pixel places a point at the level position the picture has at that pixel's
    // top-left corner. The window is moved so that the pixel clicked lies on the screen.
    void everyPixelMapsExactlyAtEveryWindowSize() {
        TempDir folder;
        RunningEditor editor(
            {folder.Write("level.kv", "KVPolygon 255 0 0 null 1.0 4 0.0 0.0 1.0 0.0 1.0 1.0 0.0 1.0\r\n")});
        QVERIFY(editor.started);
        CdocMain& level = *editor.Document();
        Entity& inner = *level.GetEntityAt(0);
        CviewLevel window(level);
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Camera().snapToGrid = false;
        // The level's own corners lie under the pixels tried, which must place exactly there.
        editor.Controller()->SetSnapToEntities(false);
        const QPoint onScreen = editor.Frame().screen()->geometry().center();
        struct Size {
            int width, height;
        };
        const Size sizes[] = {{1, 1},      {2, 3},      {3, 2},       {17, 16},  {640, 480},
                              {1001, 999}, {1600, 897}, {1999, 2000}, {2000, 1}, {1000, 1000}};
        for (const Size& size : sizes) {
            const QString trace = QStringLiteral("%1x%2").arg(size.width).arg(size.height);
            window.resize(size.width, size.height);
            QTRY_VERIFY2(window.Camera().clientWidth == size.width &&
                             window.Camera().clientHeight == size.height,
                         qPrintable(trace));
            // What a new view of this size shows: x from -(width / 2), y up to height - height / 2.
            const int left = -(size.width / 2);
            const int top = size.height - size.height / 2;
            // A rectangle one unit inside the view's edges fills all but the outermost pixels.
            if (size.width > 2 && size.height > 2) {
                const double l = left + 1, r = left + size.width - 1, t = top - 1, b = top - size.height + 1;
                inner.SetPoint({l, b, 0}, 0);
                inner.SetPoint({r, b, 0}, 1);
                inner.SetPoint({r, t, 0}, 2);
                inner.SetPoint({l, t, 0}, 3);
                level.EntityChanged(inner);
                window.Invalidate();
                QTRY_VERIFY(!window.Drawing());
                const QImage picture = window.grabFramebuffer();
                QCOMPARE(picture.size(), QSize(size.width, size.height));
                for (int y = 0; y < size.height; y += std::max(1, size.height / 9)) {
                    for (const int x : {0, 1, size.width / 2, size.width - 2, size.width - 1}) {
                        const bool edge = x == 0 || y == 0 || x == size.width - 1 || y == size.height - 1;
                        QVERIFY2((picture.pixel(x, y) == qRgb(255, 0, 0)) != edge,
                                 qPrintable(trace + QStringLiteral(" at %1,%2").arg(x).arg(y)));
                    }
                }
            }
            const QPoint clicks[] = {{0, 0},
                                     {size.width - 1, size.height - 1},
                                     {size.width / 2, size.height / 2},
                                     {size.width / 3, 2 * size.height / 3},
                                     {size.width - 1, 0}};
            for (const QPoint& p : clicks) {
                const QString where = trace + QStringLiteral(" at %1,%2").arg(p.x()).arg(p.y());
                window.move(onScreen - p);
                QTRY_COMPARE(window.mapToGlobal(p), onScreen);
                const Vector3 placed = ClickedPoint(*editor.Controller(), window, p);
                QVERIFY2(placed == Vector3(left + p.x(), top - p.y(), 0),
                         qPrintable(
                             where +
                             QStringLiteral(": %1,%2").arg(placed.x, 0, 'g', 17).arg(placed.y, 0, 'g', 17)));
                ClientPoint back{-1, -1};
                QVERIFY2(window.Camera().LevelToClient(placed, back), qPrintable(where));
                QVERIFY2(back == (ClientPoint{p.x(), p.y()}), qPrintable(where));
            }
        }
    }

    void theTreeBringsTheChosenEntityIntoViewFitsItOnADoubleClickAndFilters() {
        RunningEditor editor({"levels/town.kv"});
        QVERIFY(editor.started);
        CtreeLevelHierarchy* tree = editor.Frame().HierarchyTree();
        ViewCamera& camera = Camera(editor);
        camera.ZoomAboutCentre(8.0);
        CdocMain& level = *editor.Document();
        // The water lies wholly outside the zoomed view.
        Entity* water = level.GetEntityAt(level.GetEntityCount() - 2);
        BoundingBox box;
        QVERIFY(EntityExtent(*water, box));
        QVERIFY(box.left > camera.viewBox.right);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->Model().IndexOf(water)).center());
        QTRY_COMPARE(editor.Controller()->GetCurrentEntity(), water);
        QCOMPARE(camera.zoom, 8.0);
        QVERIFY(std::abs(camera.viewBox.Centre().x - box.Centre().x) < 1e-9);
        QVERIFY(std::abs(camera.viewBox.Centre().y - box.Centre().y) < 1e-9);
        // One already in view stays where it is.
        const Vector3 centre = camera.viewBox.Centre();
        camera.ZoomAboutCentre(0.5);
        Entity* road = level.GetEntityAt(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->Model().IndexOf(road)).center());
        QTRY_COMPARE(editor.Controller()->GetCurrentEntity(), road);
        QCOMPARE(camera.viewBox.Centre(), centre);
        // A double-click fits the view to the entity, on its row where the tree shows it (the
        // panels below may leave the tree too short to show every row).
        tree->scrollTo(tree->Model().IndexOf(water));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                           tree->visualRect(tree->Model().IndexOf(water)).center());
        QTRY_VERIFY(std::abs(camera.zoom - std::min(camera.clientWidth / ((box.right - box.left) * 1.1),
                                                    camera.clientHeight / ((box.top - box.bottom) * 1.1))) <
                    1e-9);

        // Ctrl+F puts the keyboard into the tree's filter box.
        editor.Activate();
        editor.View()->setFocus();
        QVERIFY(PressXKeys({XK_Control_L, XK_f}));
        QTRY_VERIFY(tree->FilterBox()->hasFocus());
        QVERIFY(PressXKeys({XK_p}));
        QVERIFY(PressXKeys({XK_O}));
        QVERIFY(PressXKeys({XK_l}));
        QTRY_COMPARE(tree->FilterBox()->text(), QStringLiteral("pol"));
        int polygons = 0;
        for (const auto& e : level.Entities()) {
            polygons += e->GetClassName() == std::string("KVPolygon") ? 1 : 0;
        }
        QCOMPARE(tree->Model().EntityCount(), polygons);
        QVERIFY(PressXKeys({XK_Escape}));
        QTRY_COMPARE(tree->Model().EntityCount(), level.GetEntityCount());
        QCOMPARE(editor.Controller()->GetCurrentEntity(), water);
    }
};

// Keep this order: surface format, application, then the test, whose editors need the application
// to exist.
int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    EndToEndNavigationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndNavigationTest.moc"
