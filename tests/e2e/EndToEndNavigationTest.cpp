/*
 * Turns the wheel, presses keys and clicks in the hierarchy tree of a running editor, then checks
 * where the view camera ends up and what the status panes say. Wheel and zoom keys are sent as X
 * input, which reaches the editor through its event loop, so the first check after an input
 * usually polls and those after it read at once. Expected positions are worked out from the
 * camera's box before the input or from the extents of entities in the town level. That ties the
 * tests to the level's entity order: a road first, the water last but one, the ground last.
 */
#include "RunningEditor.h"

#include "CommandIds.h"
#include "CtreeLevelHierarchy.h"
#include "LevelExtent.h"
#include "XPointer.h"

#include <X11/keysym.h>

namespace {

// X reports a wheel notch as a click of a button, 4 for away from the user and 5 for back.
constexpr unsigned kWheelAway = 4;
constexpr unsigned kWheelBack = 5;

} // namespace

class EndToEndNavigationTest : public QObject {
    Q_OBJECT

private:
    // Returns the live camera, so a value from before an input has to be copied to be compared
    // later.
    static ViewCamera& Camera(const RunningEditor& editor) { return editor.View()->Camera(); }
    static QString ZoomPane(const RunningEditor& editor) { return editor.Frame().PaneText(4); }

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
        // Checks the starting condition: were the water already in view, a click would have no
        // reason to move the camera.
        QVERIFY(box.left > camera.viewBox.right);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->Model().IndexOf(water)).center());
        QTRY_COMPARE(editor.Controller()->GetCurrentEntity(), water);
        // A single click only moves the view; the zoom stays as set.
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
        // A double-click fits the view to the entity.
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                           tree->visualRect(tree->Model().IndexOf(water)).center());
        // The box is taken 1.1 times its size, and the smaller ratio wins so that neither side is
        // cut off. For a box of 100 by 200 in a view of 1100 by 880, the ratios are 10 and 4, and
        // the zoom is 4.
        QTRY_VERIFY(std::abs(camera.zoom - std::min(camera.clientWidth / ((box.right - box.left) * 1.1),
                                                    camera.clientHeight / ((box.top - box.bottom) * 1.1))) <
                    1e-9);

        // Ctrl+F puts the keyboard into the tree's filter box.
        editor.Activate();
        editor.View()->setFocus();
        QVERIFY(PressXKeys({XK_Control_L, XK_f}));
        QTRY_VERIFY(tree->FilterBox()->hasFocus());
        // These are key presses without Shift, so the key named by XK_O types a small letter, as
        // the text checked below shows.
        QVERIFY(PressXKeys({XK_p}));
        QVERIFY(PressXKeys({XK_O}));
        QVERIFY(PressXKeys({XK_l}));
        QTRY_COMPARE(tree->FilterBox()->text(), QStringLiteral("pol"));
        int polygons = 0;
        // The filter is expected to leave exactly the polygons, so nothing else in this level may
        // match the typed text.
        for (const auto& e : level.Entities()) {
            polygons += e->GetClassName() == std::string("KVPolygon") ? 1 : 0;
        }
        QCOMPARE(tree->Model().EntityCount(), polygons);
        QVERIFY(PressXKeys({XK_Escape}));
        QTRY_COMPARE(tree->Model().EntityCount(), level.GetEntityCount());
        // The water, chosen by the double-click, stays selected while the filter comes and goes.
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
