#include "CdialogColourTextureBar.h"
#include "CdialogGridStep.h"
#include "CdocMain.h"
#include "ClistboxEntities.h"
#include "CommandIds.h"
#include "EditController.h"
#include "EditorWindow.h"
#include "Entity.h"
#include "TempDir.h"
#include "Tool.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// Separators become "-", so that a menu's grouping is compared along with its items. The texts
// keep their ampersands and the shortcut after the tab, as in "Cu&t\tCtrl+X".
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// Runs check on the popup menu or modal dialog the next event loop opens, then closes it.
void WhenOpened(std::function<QWidget*()> find, std::function<void(QWidget*)> check) {
    // A popup or modal dialog runs its own event loop while the test waits in the call that opened
    // it; the timer fires inside that loop. It polls every 10 ms until find returns a widget, so
    // it may be armed long before one opens. The check has to close the widget itself, and the
    // locals it captures by reference must live until it has run.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, find, check] {
        if (QWidget* widget = find()) {
            // Stopped before the check, which may run further events; a second tick would
            // otherwise call it again on the same widget.
            timer->stop();
            timer->deleteLater();
            check(widget);
        }
    });
    timer->start();
}

// QRgb holds 0xAARRGGBB, so a shift of 16 gives red, 8 green and 0 blue.
int Channel(QRgb pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

// Compares each channel by itself and ignores alpha. The tolerance of 1 absorbs rounding: a road's
// green of 0.5 is 127.5 of 255 and passes as 127 or as 128.
bool Near(QRgb pixel, int red, int green, int blue, int tolerance = 1) {
    return std::abs(Channel(pixel, 16) - red) <= tolerance &&
           std::abs(Channel(pixel, 8) - green) <= tolerance &&
           std::abs(Channel(pixel, 0) - blue) <= tolerance;
}

// Markers are XORed onto the picture. White over this grey gives 51 ^ 255 = 204, the same as 255 -
// 51, which is how the tests recognise a white marker on bare ground.
constexpr int kBackground = 51; // the clear colour 0.2

} // namespace

class LevelViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one. No
    // level is open afterwards, so document and view are not yet usable.
    void init() {
        editor = std::make_unique<EditorWindow>();
        QVERIFY(editor->Ready());
    }
    void cleanup() {
        // The editor goes first, so that its document is closed while the folder it was opened
        // from still exists.
        editor.reset();
        levelFolder.reset();
    }

    // Follows a tree from the entity list to the finished entity. A tree has two points, its
    // centre and one on the rim, so the second click completes it without Enter.
    void PlacesATreeByClicksWithTheMouseMarkerFirst() {
        NewLevel();
        // The entity list starts placing a tree.
        auto* list = editor->frame->findChild<ClistboxEntities*>();
        QVERIFY(list != nullptr);
        // With rows 30 pixels high, y = 2 * 30 + 15 = 75 is the middle of the third row, the
        // tree's.
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 2 * 30 + 15));
        QCOMPARE(Controller().GetMode(), ModeCreate);
        QCOMPARE(editor->frame->PaneText(0), QStringLiteral("Creating new Tree"));

        // The marker follows the pointer, snapped to the grid, without a new frame.
        const ClientPoint centre = At(50, 50);
        // At one unit a pixel this is level (54, 53), since client y runs downwards; snapping
        // takes it back to (50, 50), which the pane must show.
        Move({centre.x + 4, centre.y - 3});
        QCOMPARE(editor->frame->PaneText(1), QStringLiteral("50.000,50.000"));
        QImage frame = view->grabFramebuffer();
        // Two pixels off the point lies within the marker but beside the grid lines that cross
        // there, so the colour below is the plain background.
        QVERIFY(Near(frame.pixel(centre.x + 2, centre.y + 2), 255 - kBackground, 255 - kBackground,
                     255 - kBackground));
        // Four pixels off is already outside the marker, which bounds its size.
        QVERIFY(Near(frame.pixel(centre.x + 4, centre.y + 2), kBackground, kBackground, kBackground));
        const ClientPoint other = At(150, 50);
        Move(other);
        frame = view->grabFramebuffer();
        // The old place shows the background again, so the move has taken the first marker away.
        QVERIFY(Near(frame.pixel(centre.x + 2, centre.y + 2), kBackground, kBackground, kBackground));
        QVERIFY(Near(frame.pixel(other.x + 2, other.y + 2), 255 - kBackground, 255 - kBackground,
                     255 - kBackground));
        // Every frame shows the marker exactly once, also one drawn without a movement.
        view->Invalidate();
        frame = view->grabFramebuffer();
        // XOR makes a double drawing visible: a second pass would turn 204 back into 51.
        QVERIFY(Near(frame.pixel(other.x + 2, other.y + 2), 255 - kBackground, 255 - kBackground,
                     255 - kBackground));

        // Fixes the centre. The next point then follows the pointer until the click on the rim
        // fixes it.
        Click(centre);
        const ClientPoint rim = At(100, 50);
        Move(rim);
        Click(rim);
        QCOMPARE(Controller().GetMode(), ModeTool);
        QCOMPARE(document->GetEntityCount(), 1);
        Entity* tree = document->GetEntityAt(0);
        // The finished tree becomes the current entity, which is why the frame below shows markers
        // on its points.
        QCOMPARE(Controller().GetCurrentEntity(), tree);
        QCOMPARE(QString(tree->GetClassName()), QStringLiteral("Tree"));
        QCOMPARE(tree->GetPoint(0), Vector3(50, 50, 0));
        QCOMPARE(tree->GetPoint(1), Vector3(100, 50, 0));
        QCOMPARE(editor->frame->PaneText(0), QStringLiteral("Ready"));
        // A white marker on the rim point; on the centre the white one and the green pivot's.
        frame = view->grabFramebuffer();
        QVERIFY(
            Near(frame.pixel(rim.x + 2, rim.y + 2), 255 - kBackground, 255 - kBackground, 255 - kBackground));
        // Both markers lie on the centre, so the colours combine: 51 ^ 255 is 204 in each channel,
        // and the pivot's 64, 128, 0 turns that into 140, 76, 204.
        QVERIFY(Near(frame.pixel(centre.x + 2, centre.y + 2), kBackground ^ 255 ^ 64, kBackground ^ 255 ^ 128,
                     kBackground ^ 255));
    }

    // Samples the road close to both ends, where its direction runs exactly along an axis, to show
    // that the band is filled there without gaps.
    void AGridSnappedRoadCoversItsWholeBand() {
        NewLevel();
        Controller().BeginCreate("Road");
        // Clicked near the grid points; snapped, the road starts along x and ends along y.
        const Vector3 points[] = {{-50, -50, 0}, {0, -50, 0}, {50, 0, 0}, {50, 50, 0}};
        for (const Vector3& p : points) {
            const ClientPoint c = At(p.x, p.y);
            // Off the grid point by 4 and 3 pixels, well under half a grid step, so that each
            // point gets its exact coordinates from snapping and not from the click.
            Click({c.x + 4, c.y - 3});
        }
        Key(Qt::Key_Return);
        QCOMPARE(document->GetEntityCount(), 1);
        const Entity* road = document->GetEntityAt(0);
        QCOMPARE(road->GetPoint(3), points[3]);
        // Away from the markers of the selection.
        Click(At(-200, 200));
        // With nothing selected no marker is XORed over the pixels sampled below.
        QVERIFY(Controller().GetCurrentEntity() == nullptr);
        // Across the band, a few pixels in from either edge, next to both ends: the road's colour
        // everywhere, with no gap where the strip would fold at the axis-aligned tangents.
        const QImage frame = view->grabFramebuffer();
        // Stays 4 units inside either edge, so that the rounding of the outline cannot decide a
        // sample.
        const int half = static_cast<int>(road->GetWidth() / 2) - 4;
        int checked = 0;
        for (const double along : {40.0, 44.0, 47.0, 49.0}) {
            for (int across = -half; across <= half; ++across) {
                // The end runs along y at x = 50, so across shifts x there; the start runs along x
                // at y = -50, so across shifts y. For along = 49 the samples lie one unit before
                // the end at (50, 50) and one after the start at (-50, -50).
                const ClientPoint nearEnd = At(50 + across, along);
                const ClientPoint nearStart = At(-along, -50 + across);
                QVERIFY2(Near(frame.pixel(nearEnd.x, nearEnd.y), 255, 128, 64),
                         qPrintable(QStringLiteral("end %1 %2").arg(across).arg(along)));
                QVERIFY2(Near(frame.pixel(nearStart.x, nearStart.y), 255, 128, 64),
                         qPrintable(QStringLiteral("start %1 %2").arg(across).arg(along)));
                checked += 2;
            }
        }
        // Guards against a road so narrow that the loops check little or nothing. They take 8
        // samples for each of the 2 * half + 1 offsets, so more than 100 needs half to be at least
        // 6.
        QVERIFY(checked > 100);
    }

    // A building can be drawn in one gesture: the press sets the first corner and the release the
    // opposite one. Both corners lie on multiples of 25, so snapping leaves them as given.
    void PlacesABuildingByPressDragAndRelease() {
        NewLevel();
        Controller().BeginCreate("Building");
        const ClientPoint from = At(-100, 75);
        const ClientPoint to = At(25, -50);
        Move(from);
        Press(Qt::LeftButton, from);
        Move({(from.x + to.x) / 2, (from.y + to.y) / 2});
        Move(to);
        // While the button is down the building is still being created; the release is what ends
        // it.
        QCOMPARE(Controller().GetMode(), ModeCreate);
        Release(Qt::LeftButton, to);
        QCOMPARE(Controller().GetMode(), ModeTool);
        QCOMPARE(document->GetEntityCount(), 1);
        const Entity* building = document->GetEntityAt(0);
        QCOMPARE(building->GetPointCount(), 2);
        QCOMPARE(building->GetPoint(0), Vector3(-100, 75, 0));
        QCOMPARE(building->GetPoint(1), Vector3(25, -50, 0));
    }

    // Shows the least number of points a road needs and that the point floating at the pointer is
    // not kept when the road is finished.
    void PlacesARoadByClicksAndFinishesItWithEnter() {
        NewLevel();
        Controller().BeginCreate("Road");
        const double xs[] = {-200, -75, 75, 200};
        for (int i = 0; i < 3; ++i) {
            Click(At(xs[i], -50));
        }
        // Three points are no road yet: Enter leaves it as it is.
        Key(Qt::Key_Return);
        QCOMPARE(Controller().GetMode(), ModeCreate);
        // Three clicked points and the one that floats at the pointer.
        QCOMPARE(Controller().GetCurrentEntity()->GetPointCount(), 4);
        Click(At(xs[3], -50));
        Key(Qt::Key_Return);
        QCOMPARE(Controller().GetMode(), ModeTool);
        QCOMPARE(document->GetEntityCount(), 1);
        const Entity* road = document->GetEntityAt(0);
        // The fourth click added another floating point, a fifth; finishing drops it and leaves
        // the four that were clicked.
        QCOMPARE(road->GetPointCount(), 4);
        QCOMPARE(road->GetPoint(3), Vector3(200, -50, 0));
        // The strip carries the road's colour, 1.0, 0.5, 0.25, over the grid's lines.
        const QImage frame = view->grabFramebuffer();
        // Level y = -50 is a grid line, and x = -40 lies between two vertical ones, so this sample
        // shows that the road covers the line.
        const ClientPoint onStrip = At(-40, -50);
        QVERIFY(Near(frame.pixel(onStrip.x, onStrip.y), 255, 128, 64));
        QVERIFY(Near(frame.pixel(onStrip.x, onStrip.y - 10), 255, 128, 64));
        // Twenty pixels above the middle is beyond the band, whereas ten, above, is within it. The
        // three pixels sideways and the row at level y = -30 keep clear of the grid lines.
        QVERIFY(Near(frame.pixel(onStrip.x + 3, onStrip.y - 20), kBackground, kBackground, kBackground));
    }

    void APolygonFinishesWithKeypadEnterAndKeysCorrectAndCancel() {
        NewLevel();
        Controller().BeginCreate("KVPolygon");
        Click(At(0, 0));
        Click(At(100, 0));
        Click(At(100, 100));
        // The keypad's Enter is a different Qt key from Return, which finishes the roads in the
        // other tests, and has to work as well. Three points are enough for a polygon.
        Key(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(document->GetEntityCount(), 1);
        QCOMPARE(document->GetEntityAt(0)->GetPointCount(), 3);

        Controller().BeginCreate("Road");
        Click(At(0, 0));
        Click(At(50, 0));
        Move(At(50, 50));
        // Two placed points and the floating one.
        QCOMPARE(Controller().GetCurrentEntity()->GetPointCount(), 3);
        Key(Qt::Key_Backspace);
        // The new last point floats again, at the pointer.
        QCOMPARE(Controller().GetCurrentEntity()->GetPointCount(), 2);
        // Backspace has removed the placed point (50, 0). The floating point takes its place at
        // index 1 and keeps the pointer's position.
        QCOMPARE(Controller().GetCurrentEntity()->GetPoint(1), Vector3(50, 50, 0));
        Key(Qt::Key_Space);
        // Space places the floating point as a click would, and a new one floats after it: again
        // three.
        QCOMPARE(Controller().GetCurrentEntity()->GetPointCount(), 3);
        Key(Qt::Key_Escape);
        QCOMPARE(Controller().GetMode(), ModeTool);
        QVERIFY(Controller().GetCurrentEntity() == nullptr);
        // Escape drops the unfinished road as a whole; the polygon made before is what remains.
        QCOMPARE(document->GetEntityCount(), 1);
    }

    // The right button has two uses, finishing an entity and opening the popup. One press and
    // release must not do both.
    void ARightPressFinishesAndItsReleaseOpensNoPopup() {
        NewLevel();
        Controller().BeginCreate("Road");
        for (const double x : {-100.0, -50.0, 50.0, 100.0}) {
            Click(At(x, 100));
        }
        const ClientPoint p = At(100, 100);
        QStringList popupItems;
        // Armed once for both halves of the test. If the first release opens nothing, the timer
        // goes on polling and catches the popup of the second.
        WhenOpened(&QApplication::activePopupWidget, [&popupItems](QWidget* popup) {
            popupItems = Texts(popup->actions());
            popup->close();
        });
        Press(Qt::RightButton, p);
        Release(Qt::RightButton, p);
        QCOMPARE(document->GetEntityCount(), 1);
        QCOMPARE(document->GetEntityAt(0)->GetPointCount(), 4);
        // Time for about five polls of the timer, so that a popup opened by the release would have
        // been caught.
        QTest::qWait(50);
        QVERIFY(popupItems.isEmpty());
        // The next right click, away from everything, opens it.
        const ClientPoint empty = At(-200, -200);
        Move(empty);
        Press(Qt::RightButton, empty);
        Release(Qt::RightButton, empty);
        QTRY_VERIFY(!popupItems.isEmpty());
        QCOMPARE(popupItems.first(), QStringLiteral("Select\tE"));
    }

    // The popup is built from two menus of the main menu bar with the clipboard commands between
    // them; which two depends on whether the child window is maximised.
    void ThePopupShowsTheMenusOwnItemsMaximisedAndRestored() {
        OpenLevel("Road 255 127 63 null 1.0 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 20.0\r\n");
        const QList<QAction*> bar = editor->frame->menuBar()->actions();
        QStringList items;
        bool rotateEnabled = false;
        bool selectChecked = false;
        const auto capture = [&](QWidget* popup) {
            items = Texts(popup->actions());
            // The item texts carry their shortcut after a tab. Both flags gather over the whole
            // popup and are checked before the second one opens.
            for (QAction* action : popup->actions()) {
                rotateEnabled |= action->text() == "Rotate\tR" && action->isEnabled();
                selectChecked |= action->text() == "Select\tE" && action->isChecked();
            }
            popup->close();
        };
        WhenOpened(&QApplication::activePopupWidget, capture);
        RightClick(At(0, 150));
        QTRY_VERIFY(!items.isEmpty());
        const QStringList clipboard{"-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "Delete\tDel",
                                    "-"};
        // Maximised, the popup shows the bar's menus 3 and 4, counted from 0, on either side of
        // the clipboard block.
        QStringList expected = Texts(bar.at(3)->menu()->actions());
        expected << clipboard << Texts(bar.at(4)->menu()->actions());
        QCOMPARE(items, expected);
        QVERIFY(rotateEnabled);
        QVERIFY(selectChecked);

        editor->frame->ActiveChild()->showNormal();
        QTRY_VERIFY(!editor->frame->ActiveChild()->isMaximized());
        // Emptied, since the wait below ends as soon as there are items and would otherwise accept
        // those of the first popup.
        items.clear();
        WhenOpened(&QApplication::activePopupWidget, capture);
        RightClick({5, 5});
        QTRY_VERIFY(!items.isEmpty());
        // Restored, it shows menus 4 and 5 of the same list, which was read once while the window
        // was maximised.
        QStringList restored = Texts(bar.at(4)->menu()->actions());
        restored << clipboard << Texts(bar.at(5)->menu()->actions());
        QCOMPARE(items, restored);
    }

    // Checks how far a drag with the middle button pans, and that the view goes on receiving the
    // mouse outside the window until the release.
    void TheMiddleButtonPansAlsoOutsideTheWindow() {
        NewLevel();
        const BoundingBox before = view->Camera().viewBox;
        const ClientPoint start{200, 200};
        Move(start);
        Press(Qt::MiddleButton, start);
        Move({300, 200});
        // The pan moves 1.25 units a pixel: 100 pixels to the right take the left edge 125 units
        // back, and the unchanged height leaves the top alone.
        QCOMPARE(view->Camera().viewBox.left, before.left - 125.0);
        QCOMPARE(view->Camera().viewBox.top, before.top);
        // Beyond the window's left edge the pan goes on, until the button comes up out there.
        const QPoint outside(-50, 100);
        QTest::mouseMove(Window(), outside);
        // Counted on from the last point at x = 300. Local gives the outside point in client
        // coordinates, where its x is negative, so the pan is now the other way.
        QCOMPARE(view->Camera().viewBox.left, before.left - 125.0 + (300 - Local(outside).x) * 1.25);
        QTest::mouseRelease(Window(), Qt::MiddleButton, {}, outside);
        QCOMPARE(int(view->Input().buttons), 0);
        const double left = view->Camera().viewBox.left;
        Move(start);
        // With the button up a plain move must leave the view where it is.
        QCOMPARE(view->Camera().viewBox.left, left);
    }

    void ResizingKeepsTheMiddleAndOneUnitAPixel() {
        NewLevel();
        const ClientPoint start{200, 200};
        Move(start);
        Press(Qt::MiddleButton, start);
        Move({260, 160});
        Release(Qt::MiddleButton, {260, 160});
        // The level point at the middle pixel's corner, where a new view has the origin.
        const auto middle = [this] {
            return view->Camera().ClientToLevel({view->width() / 2, view->height() - view->height() / 2},
                                                false);
        };
        const Vector3 before = middle();
        const QSize maximised = view->size();
        editor->frame->ActiveChild()->showNormal();
        QTRY_VERIFY(view->size() != maximised && view->Camera().clientWidth == view->width() &&
                    view->Camera().clientHeight == view->height());
        const BoundingBox after = view->Camera().viewBox;
        QCOMPARE(after.right - after.left, double(view->width()));
        QCOMPARE(after.top - after.bottom, double(view->height()));
        QCOMPARE(middle(), before);
    }

    void TheKeypadAndTheDialogChangeTheGrid() {
        NewLevel();
        // Plus on the keypad makes the grid finer and minus coarser: one plus gives 10, and the
        // two minuses that follow lead past the starting step to 50.
        Key(Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(view->Camera().gridStep, 10.0);
        QCOMPARE(editor->frame->PaneText(3), QStringLiteral("10.00"));
        Key(Qt::Key_Minus, Qt::KeypadModifier);
        Key(Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(view->Camera().gridStep, 50.0);
        // The keys of the main keyboard are not the keypad's.
        Key(Qt::Key_Plus, Qt::ShiftModifier);
        Key(Qt::Key_Minus);
        QCOMPARE(view->Camera().gridStep, 50.0);

        const ClientPoint pointer = At(0, 0);
        // The dialog is to open with the middle of its lower edge at the pointer, so the pointer
        // needs a known place first.
        Move(pointer);
        QPoint dialogBottomCentre;
        // Set up before the command is triggered, as trigger returns only after the dialog has
        // closed.
        WhenOpened(&QApplication::activeModalWidget, [&dialogBottomCentre](QWidget* widget) {
            auto* dialog = qobject_cast<CdialogGridStep*>(widget);
            QVERIFY(dialog != nullptr);
            const QRect geometry = dialog->geometry();
            // Top plus height is one row below the dialog's last; QRect's own bottom() would be
            // one less.
            dialogBottomCentre =
                QPoint(geometry.left() + geometry.width() / 2, geometry.top() + geometry.height());
            QCOMPARE(dialog->StepEdit()->text(), QStringLiteral("50"));
            // The typed text has to replace the 50 found in the field; added to its end it would
            // read 500.5.
            QTest::keyClicks(dialog->StepEdit(), "0.5");
            QTest::keyClick(dialog->StepEdit(), Qt::Key_Return);
        });
        editor->frame->CommandAction(CommandSpecifyGrid)->trigger();
        QCOMPARE(view->Camera().gridStep, 0.5);
        QCOMPARE(editor->frame->PaneText(3), QStringLiteral("0.50"));
        QCOMPARE(dialogBottomCentre, QCursor::pos());
    }

    void TheLetterSTogglesSnapping() {
        NewLevel();
        // The character typed counts: Shift+S types "S".
        QTest::keyClick(view, 'S', Qt::ShiftModifier);
        QVERIFY(view->Camera().snapToGrid);
        QTest::keyClick(view, 's');
        QVERIFY(!view->Camera().snapToGrid);
        editor->frame->UpdateCommandStates();
        QVERIFY(!editor->frame->CommandAction(CommandSnapToGrid)->isChecked());
        Controller().BeginCreate("Tree");
        const ClientPoint p = At(50, 50);
        Click({p.x + 7, p.y});
        // With snapping off the centre is exactly the level position under the pointer. Snapped to
        // the 25 unit grid, a click 7 pixels beside 50 would have landed on 50 again.
        QCOMPARE(Controller().GetCurrentEntity()->GetPoint(0), view->Input().ClientToLevel({p.x + 7, p.y}));
        QVERIFY(Controller().GetCurrentEntity()->GetPoint(0).x != 50.0);
        // The key also works while a tree is being created.
        Key(Qt::Key_S);
        QVERIFY(view->Camera().snapToGrid);
        editor->frame->UpdateCommandStates();
        QVERIFY(editor->frame->CommandAction(CommandSnapToGrid)->isChecked());
    }

    // Picking has to agree with the drawing order, both as loaded and after an entity was moved to
    // the bottom.
    void PicksTheEntityOnTopAndFollowsTheDrawingOrder() {
        // Two overlapping ground polygons: the later line lies on top.
        OpenLevel("KVPolygon 0 0 255 null 1.0 4 -100.0 -100.0 50.0 -100.0 50.0 50.0 -100.0 50.0\r\n"
                  "KVPolygon 255 0 0 null 1.0 4 0.0 0.0 150.0 0.0 150.0 150.0 0.0 150.0\r\n");
        // Index 0 is the entity on top, so the file's last line comes first. The names are taken
        // now because the move to the bottom changes which entity has which index.
        const QString top = QString::fromStdString(document->GetEntityAt(0)->GetName());
        const QString bottom = QString::fromStdString(document->GetEntityAt(1)->GetName());
        QVERIFY(top != bottom);
        const ClientPoint overlap = At(25, 25);
        Move(overlap);
        QCOMPARE(editor->frame->PaneText(2), top);
        Click(overlap);
        QCOMPARE(Controller().GetCurrentEntity(), document->GetEntityAt(0));
        editor->frame->UpdateCommandStates();
        editor->frame->CommandAction(CommandMoveToBottom)->trigger();
        // Leaves the overlap for a place covered by the blue polygon alone, so that the next move
        // picks anew.
        Move(At(-50, -50));
        Move(overlap);
        QCOMPARE(editor->frame->PaneText(2), bottom);
        Move(At(-300, 200));
        QCOMPARE(editor->frame->PaneText(2), QString());
    }

    void ZoomedOutSmallEntitiesAreThePixelsTheyCoverInTheirOrder() {
        // Later lines lie on top: a small green square under a large blue one under a small red one;
        // a small yellow square alone.
        OpenLevel(
            "KVPolygon 0 255 0 null 1.0 4 -402.0 302.0 -406.0 302.0 -406.0 306.0 -402.0 306.0\r\n"
            "KVPolygon 0 0 255 null 1.0 4 -1000.0 -1000.0 1000.0 -1000.0 1000.0 1000.0 -1000.0 1000.0\r\n"
            "KVPolygon 255 0 0 null 1.0 4 402.0 302.0 406.0 302.0 406.0 306.0 402.0 306.0\r\n"
            "KVPolygon 255 255 0 null 1.0 4 1502.0 -498.0 1506.0 -498.0 1506.0 -494.0 1502.0 -494.0\r\n");
        // Ctrl+wheel out about the centre to about 0.1 pixels a unit.
        for (int notch = 0; notch < 10; ++notch) {
            const QPointF at(view->width() / 2.0, view->height() / 2.0);
            QWheelEvent wheel(at, view->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::ControlModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
        QVERIFY(view->Camera().zoom < 0.11);
        const QImage frame = view->grabFramebuffer();
        const auto pixel = [&](double x, double y) {
            const ClientPoint p = At(x, y);
            return frame.pixel(p.x, p.y);
        };
        QVERIFY(Near(pixel(404, 304), 255, 0, 0, 0));
        QVERIFY(Near(pixel(-404, 304), 0, 0, 255, 0));
        QVERIFY(Near(pixel(1504, -496), 255, 255, 0, 0));
        const ClientPoint yellow = At(1504, -496);
        Move(yellow);
        QCOMPARE(editor->frame->PaneText(2), QString::fromStdString(document->GetEntityAt(0)->GetName()));
    }

    // Forty equal trees lie under the pointer at once, and the pick still has to find the one on
    // top among all of them.
    void PicksTheTopOfAStackOfForty() {
        std::string level;
        for (int i = 0; i < 40; ++i) {
            level += "Tree 255 0 0 null 1.0 2 0.0 0.0 30.0 0.0\r\n";
        }
        OpenLevel(level);
        const QString top = QString::fromStdString(document->GetEntityAt(0)->GetName());
        Move(At(30, 0));
        QCOMPARE(editor->frame->PaneText(2), top);
        Click(At(30, 0));
        QCOMPARE(Controller().GetCurrentEntity(), document->GetEntityAt(0));
    }

    // The press points suit the tools on a road from (-100, 0) to (100, 0) with its pivot at (0,
    // 0). Moving the pivot starts on the pivot and reshaping on the last point, while rotating and
    // scaling start 100 units away, where there is an angle and a distance to change.
    void EveryToolRunsAndCancels_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<double>("pressX");
        QTest::addColumn<double>("pressY");
        QTest::newRow("translate") << int(CommandTranslate) << 0.0 << 0.0;
        QTest::newRow("rotate") << int(CommandRotate) << 100.0 << 0.0;
        QTest::newRow("scale") << int(CommandScale) << 100.0 << 0.0;
        QTest::newRow("move pivot") << int(CommandMovePivot) << 0.0 << 0.0;
        QTest::newRow("change width") << int(CommandChangeWidth) << 50.0 << 0.0;
        QTest::newRow("reshape") << int(CommandReshape) << 100.0 << 0.0;
        QTest::newRow("texture scale") << int(CommandTextureScale) << 50.0 << 0.0;
    }
    // Runs each tool three times on the same road: cancelled by the right button, cancelled by
    // Escape, then committed. The first two must leave no trace, or the third would not start from
    // the original.
    void EveryToolRunsAndCancels() {
        QFETCH(int, tool);
        QFETCH(double, pressX);
        QFETCH(double, pressY);
        OpenLevel("Road 255 127 63 asphalt.png 1.000000 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        Entity* road = document->GetEntityAt(0);
        // Folds what the tools change into one number. The different weights keep changes from
        // cancelling out: the pivot moved by (50, 75) alone adds 50 + 3 * 75 = 275.
        const auto state = [road] {
            return road->GetPivot().x + 3 * road->GetPivot().y + road->GetWidth() +
                   road->GetTexture()->scale + road->GetPoint(3).x + 7 * road->GetPoint(3).y +
                   road->GetPoint(0).y;
        };
        const double original = state();
        // A disabled QAction ignores trigger, so the command states have to be brought up to date
        // before a tool is chosen.
        editor->frame->UpdateCommandStates();
        editor->frame->CommandAction(tool)->trigger();
        QCOMPARE(Controller().GetToolId(), tool);
        const ClientPoint press = At(pressX, pressY);
        const ClientPoint drag = At(pressX + 50, pressY + 75);

        // Cancelled with a right click while dragging.
        Move(press);
        Press(Qt::LeftButton, press);
        QVERIFY(Controller().GetTool() != nullptr);
        Move({press.x + 10, press.y + 5});
        Move(drag);
        QVERIFY(state() != original);
        QVERIFY(!editor->frame->PaneText(0).isEmpty());
        // The left button is still down here. The right press ends the tool, and the left release
        // that follows must not commit it after all.
        Press(Qt::RightButton, drag);
        Release(Qt::RightButton, drag);
        QVERIFY(Controller().GetTool() == nullptr);
        // QCOMPARE allows doubles a tiny relative difference, so rounding on the way back does not
        // fail this; the != above is exact.
        QCOMPARE(state(), original);
        Release(Qt::LeftButton, drag);
        QCOMPARE(state(), original);
        QVERIFY(!document->IsModified());

        // Cancelled with Escape.
        Move(press);
        Press(Qt::LeftButton, press);
        Move(drag);
        Key(Qt::Key_Escape);
        QCOMPARE(state(), original);
        Release(Qt::LeftButton, drag);

        // Committed by the release.
        Move(press);
        Press(Qt::LeftButton, press);
        Move({press.x + 10, press.y + 5});
        Move(drag);
        Release(Qt::LeftButton, drag);
        QVERIFY(Controller().GetTool() == nullptr);
        QVERIFY(state() != original);
        QVERIFY(document->IsModified());
        QCOMPARE(editor->frame->PaneText(0), QStringLiteral("Ready"));
    }

    // Checks the cursor over and beside the road, then the circle and radius drawn during a
    // rotation and their removal after it.
    void TheRotateToolShowsItsCursorAndItsGuide() {
        OpenLevel("Road 255 127 63 null 1.0 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        // The program's own cross, with its hot spot at the centre.
        QCOMPARE(view->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(view->cursor().hotSpot(), QPoint(15, 15));
        editor->frame->UpdateCommandStates();
        editor->frame->CommandAction(CommandRotate)->trigger();
        Move(At(100, 0));
        QCOMPARE(view->cursor().shape(), Qt::BitmapCursor);
        // The two cursors are told apart by their hot spots: (26, 13) over the road, and the
        // cross's (15, 15) again away from it.
        QCOMPARE(view->cursor().hotSpot(), QPoint(26, 13));
        QVERIFY(!view->cursor().pixmap().isNull());
        Move(At(-300, 200));
        QCOMPARE(view->cursor().hotSpot(), QPoint(15, 15));

        // Swung from the right of the pivot to below it.
        const ClientPoint pivot = At(0, 0);
        const ClientPoint press = At(100, 0);
        Move(press);
        Press(Qt::LeftButton, press);
        Move(At(100, -50));
        Move(At(0, -100));
        // The pointer went a quarter turn clockwise. Angles count anticlockwise, so that is 360 -
        // 90 = 270 degrees.
        QCOMPARE(editor->frame->PaneText(0), QStringLiteral("Rotating by 270.00 degrees"));
        const QImage frame = view->grabFramebuffer();
        // The blue circle of radius 100 around the pivot's point at the press, on both sides.
        for (const int side : {-100, 100}) {
            bool blue = false;
            // Looks one pixel to either side, since rounding may put the thin line in a
            // neighbouring column.
            for (int dx = -1; dx <= 1; ++dx) {
                blue |= Near(frame.pixel(pivot.x + side + dx, pivot.y), 0, 0, 255);
            }
            QVERIFY2(blue, qPrintable(QString::number(side)));
        }
        // The magenta radius towards the pointer, over the road that now lies along it.
        for (const int down : {20, 50, 90}) {
            bool magenta = false;
            for (int dx = -1; dx <= 1; ++dx) {
                magenta |= Near(frame.pixel(pivot.x + dx, pivot.y + down), 255, 0, 255);
            }
            QVERIFY2(magenta, qPrintable(QString::number(down)));
        }
        // Ten pixels beside the radius is still within the road, which is 30 wide and now runs up
        // and down.
        QVERIFY(Near(frame.pixel(pivot.x + 10, pivot.y + 50), 255, 128, 64));
        Release(Qt::LeftButton, At(0, -100));
        // The next frame has no guide.
        QVERIFY(Near(view->grabFramebuffer().pixel(pivot.x + 10, pivot.y + 50), 255, 128, 64));
        const QImage after = view->grabFramebuffer();
        for (int dx = -1; dx <= 1; ++dx) {
            // The circle crossed this place, 100 pixels to the right of the pivot, before the
            // release.
            QVERIFY(!Near(after.pixel(pivot.x + 100 + dx, pivot.y), 0, 0, 255));
        }
    }

    // A zoom or a wheel pan mid-drag leaves no guide behind: the next frame draws it around the
    // pivot where the view now shows it, and nowhere else.
    void TheRotateGuideFollowsAZoomOrAPanMidDrag() {
        OpenLevel("Road 255 127 63 null 1.0 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        editor->frame->UpdateCommandStates();
        editor->frame->CommandAction(CommandRotate)->trigger();
        const ClientPoint press = At(100, 0);
        Move(press);
        Press(Qt::LeftButton, press);
        const ClientPoint pointer = At(50, -100);
        Move(At(100, -50));
        Move(pointer);
        const QString rotating = editor->frame->PaneText(0);
        // First a zoom in with Ctrl and the wheel, then a pan with the wheel alone, both with the
        // left button held and the pointer still.
        for (const auto& [delta, modifiers] : {std::pair{120, Qt::ControlModifier}, {-120, Qt::NoModifier}}) {
            // Half a pixel more aims at the pixel's middle, so that rounding cannot move the event
            // to a neighbour.
            const QPointF at(pointer.x + 0.5, pointer.y + 0.5);
            QWheelEvent wheel(at, view->mapToGlobal(at), {}, {0, delta}, Qt::LeftButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
            // At is meant for positions in view, and the zoom or the pan may have taken the pivot
            // out of it.
            const ClientPoint centre = view->Camera().LevelToClientAnywhere({0, 0, 0});
            const QImage frame = view->grabFramebuffer();
            int blue = 0;
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < frame.width(); ++x) {
                    if (Near(frame.pixel(x, y), 0, 0, 255)) {
                        ++blue;
                        // Searches the whole frame, so blue left from an earlier circle fails too.
                        // The radius is 100 pixels after the zoom as well; it does not grow with
                        // the level.
                        QVERIFY2(std::abs(std::hypot(x - centre.x, y - centre.y) - 100) < 2,
                                 qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                    }
                }
            }
            // A full circle of radius 100 is about 628 pixels round, so 400 asks for a good part
            // of it and not just a few dots.
            QVERIFY(blue > 400);
        }
        // The zoom kept the pointer's level position, and the pan turned the road towards the new one.
        const Vector3 under = view->Camera().ClientToLevel(pointer, true);
        QCOMPARE(editor->frame->PaneText(1), QString::asprintf("%.3f,%.3f", under.x, under.y));
        // The pan put another level position under the resting pointer, so the angle has to be
        // worked out anew without a mouse move.
        QVERIFY(editor->frame->PaneText(0) != rotating);
        Release(Qt::LeftButton, pointer);
    }

    void GainingTheFocusRefreshesThePanelsAndTheCommands() {
        OpenLevel("Road 255 127 63 asphalt.png 1.000000 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        QCOMPARE(view->focusPolicy(), Qt::StrongFocus);
        auto* bar = editor->frame->findChild<CdialogColourTextureBar*>();
        QVERIFY(bar != nullptr);
        Click(At(-60, 5));
        Entity* road = document->GetEntityAt(0);
        QCOMPARE(Controller().GetCurrentEntity(), road);
        QCOMPARE(bar->scaleValue, 1.0);
        editor->frame->UpdateCommandStates();
        QVERIFY(editor->frame->CommandAction(CommandSnapToGrid)->isChecked());

        // Changed behind the displays' backs while the keyboard is elsewhere.
        bar->scaleEdit->setFocus();
        QTRY_VERIFY(bar->scaleEdit->hasFocus());
        // Written straight into the texture and the camera, so nothing tells the panel or the
        // command. That makes the focus change the one thing that can refresh them.
        road->GetTexture()->scale = 3.0;
        view->Camera().snapToGrid = false;
        QTest::qWait(20);
        // Still the old value after the wait, so the panel did not pick up the change on its own.
        QCOMPARE(bar->scaleValue, 1.0);
        view->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(bar->scaleValue, 3.0);
        QTRY_VERIFY(!editor->frame->CommandAction(CommandSnapToGrid)->isChecked());
    }

    void TexturesAreDrawnAgainInANewWindowsContext() {
        OpenLevel("Road 255 255 255 asphalt.png 1.000000 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 60.0\r\n");
        // A second view of the level, moved from one window to another, which gives it a new context.
        QWidget first;
        first.resize(400, 300);
        // The parent widget owns the view, so there is no delete; after setParent below that is
        // the second window.
        auto* moved = new CviewLevel(*document, &first);
        moved->resize(400, 300);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QTRY_COMPARE(moved->Camera().clientWidth, 400);
        const QPoint onRoad(200, 150);
        const QRgb textured = moved->grabFramebuffer().pixel(onRoad);
        // The road's own colour is white. A pixel clearly off white therefore proves that the
        // texture was drawn.
        QVERIFY(!Near(textured, 255, 255, 255, 8));
        QCOMPARE(moved->TextureObjectCount(), 1);

        QWidget second;
        second.resize(400, 300);
        moved->setParent(&second);
        // Qt hides a widget that gets a new parent, so it has to be shown again itself, not just
        // its window.
        moved->show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QTRY_VERIFY(moved->isValid());
        // Texture objects made in the old context are no use in the new one. The same pixel shows
        // that the image was uploaded again, and the count of 1 that the old object is no longer
        // counted.
        QCOMPARE(moved->grabFramebuffer().pixel(onRoad), textured);
        QCOMPARE(moved->TextureObjectCount(), 1);
        QVERIFY(moved->ContextError().isEmpty());
    }

    void AViewWithoutACompatibilityContextSaysWhichStepFailed() {
        OpenLevel("Road 255 127 63 null 1.0 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        // A context of OpenGL ES has none of the fixed-function drawing the view uses.
        const QSurfaceFormat usual = QSurfaceFormat::defaultFormat();
        QSurfaceFormat es = usual;
        es.setRenderableType(QSurfaceFormat::OpenGLES);
        es.setVersion(2, 0);
        // The view takes up the default format when it is constructed, so the format is changed
        // just around that and put back at once for later views.
        QSurfaceFormat::setDefaultFormat(es);
        QWidget window;
        window.resize(300, 200);
        auto* other = new CviewLevel(*document, &window);
        other->resize(300, 200);
        QSurfaceFormat::setDefaultFormat(usual);
        QString shown;
        WhenOpened(&QApplication::activeModalWidget, [&shown](QWidget* box) {
            // For a widget that is no message box the "?" makes the comparison below fail, where a
            // null pointer would crash.
            shown = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : "?";
            box->close();
        });
        window.show();
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(shown, QStringLiteral("Error: Failed to get an OpenGL compatibility profile context"));
        QCOMPARE(other->ContextError(), shown);
        // The view stays, and input that would draw or pick does nothing worse than nothing.
        QTest::mouseMove(other, QPoint(150, 100));
        other->Invalidate();
        QTest::qWait(20);
        QCOMPARE(document->GetEntityCount(), 1);
    }

    void AReleaseOutsideTheViewCommitsTheTool() {
        OpenLevel("Road 255 127 63 null 1.0 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        Entity* road = document->GetEntityAt(0);
        editor->frame->UpdateCommandStates();
        editor->frame->CommandAction(CommandTranslate)->trigger();
        const ClientPoint press = At(0, 0);
        Move(press);
        Press(Qt::LeftButton, press);
        Move(At(50, 0));
        // Forty pixels to the right of the main window, so the release happens outside the window
        // and not merely outside the view.
        const QPoint outside(editor->frame->width() + 40, 60);
        QTest::mouseMove(Window(), outside);
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, outside);
        QVERIFY(Controller().GetTool() == nullptr);
        QCOMPARE(int(view->Input().buttons), 0);
        QVERIFY(road->GetPoint(0).x != -100.0);
        QVERIFY(document->IsModified());
        // With no button held the road no longer follows the pointer.
        const Vector3 placed = road->GetPoint(0);
        // The tool is gone and no button is held, so this move must not shift the road.
        Move(At(-150, 100));
        QCOMPARE(road->GetPoint(0), placed);
    }

    void ClosingAWindowFromTheKeyboardMidDragCommitsTheTool() {
        OpenLevel("Road 255 127 63 null 1.0 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        CviewLevel* first = view;
        editor->frame->UpdateCommandStates();
        // Opens a second window on the same document. Settle then makes its view the current one,
        // and the drag happens there.
        editor->frame->OnCommand(CommandWindowNew);
        Settle();
        QVERIFY(view != first);
        Entity* road = document->GetEntityAt(0);
        StartTranslateDrag();
        QVERIFY(Controller().GetTool() != nullptr);
        const Vector3 moved = road->GetPoint(0);
        QVERIFY(moved.x != -100.0);

        // The button is still held when the window goes, closed by its own shortcut (Ctrl+F4 or
        // Ctrl+W, as the desktop has it).
        QKeySequence close;
        // The shortcut differs between desktops, so it is read from the window's own Close action.
        for (const QAction* action : editor->frame->ActiveChild()->actions()) {
            if (action->text() == QStringLiteral("&Close")) {
                close = action->shortcut();
            }
        }
        QVERIFY(!close.isEmpty());
        // A QPointer becomes null when its object is deleted, which lets the test wait for the
        // window to be really gone.
        const QPointer<CframeChild> closing = editor->frame->ActiveChild();
        QTest::keySequence(Window(), close);
        QTRY_VERIFY(closing.isNull());
        QCOMPARE(editor->frame->ActiveView(), first);
        // Backspace and Escape in the other view find no tool that still points at the closed
        // one: the tool was committed when its window closed.
        view = first;
        QVERIFY(QTest::qWaitForWindowExposed(view));
        Key(Qt::Key_Backspace);
        Key(Qt::Key_Escape);
        QVERIFY(Controller().GetTool() == nullptr);
        // Escape came after the commit, so it does not take the road back.
        QCOMPARE(road->GetPoint(0), moved);
        QVERIFY(document->IsModified());
    }

    void ClosingTheLastWindowMidDragAsksToSaveTheDrag() {
        OpenLevel("Road 255 127 63 null 1.0 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        StartTranslateDrag();
        QVERIFY(Controller().GetTool() != nullptr);
        // A drag under way does not mark the document as modified; the commit does. Without that
        // commit the closing window would have nothing to ask about.
        QVERIFY(!document->IsModified());

        // The drag is committed before the window asks, so the prompt comes; Cancel keeps it.
        QString asked;
        WhenOpened(&QApplication::activeModalWidget, [&asked](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box != nullptr);
            asked = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        const QPointer<CframeChild> window = editor->frame->ActiveChild();
        // Cancel makes close return false, and the window stays.
        QVERIFY(!window->close());
        QCOMPARE(asked, QStringLiteral("Save changes to level.kv?"));
        QVERIFY(!window.isNull());
        QVERIFY(document->IsModified());
        QVERIFY(Controller().GetTool() == nullptr);
        Release(Qt::LeftButton, At(50, 0));

        // So is the drag under way when the main window closes.
        QVERIFY(editor->frame->Framework().Save(*document));
        Move(At(50, 0));
        Press(Qt::LeftButton, At(50, 0));
        Move(At(60, 0));
        Move(At(100, 0));
        QVERIFY(Controller().GetTool() != nullptr);
        // Cleared, so that the text of the first prompt cannot satisfy the comparison below.
        asked.clear();
        WhenOpened(&QApplication::activeModalWidget, [&asked](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box != nullptr);
            asked = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        QVERIFY(!editor->frame->close());
        QCOMPARE(asked, QStringLiteral("Save changes to level.kv?"));
        QVERIFY(document->IsModified());
        Release(Qt::LeftButton, At(100, 0));
    }

    void SavingMidDragCommitsTheToolSoThatTheFileIsWhatTheLevelShows() {
        OpenLevel("Road 255 127 63 null 1.0 4 -100.0 0.0 -50.0 0.0 50.0 0.0 100.0 0.0 30.0\r\n");
        Entity* road = document->GetEntityAt(0);
        StartTranslateDrag();
        const Vector3 moved = road->GetPoint(0);
        QVERIFY(moved.x != -100.0);

        // Saved with the button held; the Escape that follows has no drag left to take back.
        Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!document->IsModified());
        // Read before Escape and the release, to be compared with the file after them.
        const std::string saved = TempDir::Read(levelFolder->File("level.kv"));
        Key(Qt::Key_Escape);
        Release(Qt::LeftButton, At(50, 0));
        QVERIFY(Controller().GetTool() == nullptr);
        QCOMPARE(road->GetPoint(0), moved);
        QVERIFY(!document->IsModified());
        QCOMPARE(saved, TempDir::Read(levelFolder->File("level.kv")));
        // The last point was at x = 100 and the drag added 50, so the file must say 150.
        QVERIFY(saved.find(" 150.000000 0.000000 ") != std::string::npos);
    }

private:
    void NewLevel() {
        document = editor->frame->Framework().NewDocument();
        QVERIFY(document != nullptr);
        Settle();
    }
    // Each line of text is one entity: its class, colour, texture name or null, texture scale,
    // number of points, the points as x and y, and for a road its width at the end.
    void OpenLevel(const std::string& text) {
        levelFolder = std::make_unique<TempDir>();
        document = editor->frame->Framework().OpenDocument(levelFolder->Write("level.kv", text));
        QVERIFY(document != nullptr);
        Settle();
    }
    // At needs the camera's final size, which arrives with the resize events after the window is
    // shown. The minimum of 400 keeps a size from before the layout from passing. Call it again
    // whenever another window becomes active.
    void Settle() {
        view = editor->View();
        QVERIFY(view != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTRY_VERIFY(view->Camera().clientWidth == view->width() && view->width() > 400);
    }
    EditController& Controller() const { return *EditController::Of(*document); }
    QWindow* Window() const { return editor->frame->windowHandle(); }
    // Chooses Translate and drags from level (0, 0) to (50, 0), the button still held.
    void StartTranslateDrag() {
        editor->frame->UpdateCommandStates();
        editor->frame->CommandAction(CommandTranslate)->trigger();
        const ClientPoint press = At(0, 0);
        Move(press);
        Press(Qt::LeftButton, press);
        // The drag goes through a point between, and its last move ends exactly 50 units to the
        // right.
        Move({press.x + 10, press.y});
        Move(At(50, 0));
    }
    // The client point of a level position in view.
    ClientPoint At(double x, double y) const {
        // The result of LevelToClient is not looked at, so the position has to be one the view
        // shows.
        ClientPoint p{-1, -1};
        view->Camera().LevelToClient(Vector3(x, y, 0), p);
        return p;
    }
    ClientPoint Local(const QPoint& windowPoint) const {
        // The inverse of InWindow, for points given relative to the main window, including those
        // outside it.
        const QPoint p = view->mapFrom(editor->frame.get(), windowPoint);
        return {p.x(), p.y()};
    }
    // Mouse events go to the top-level window, and Qt passes them on to the widget under the
    // pointer or the one holding the mouse, as with a real mouse.
    QPoint InWindow(ClientPoint p) const { return view->mapTo(editor->frame.get(), QPoint(p.x, p.y)); }
    void Move(ClientPoint p) { QTest::mouseMove(Window(), InWindow(p)); }
    void Press(Qt::MouseButton button, ClientPoint p) {
        QTest::mousePress(Window(), button, {}, InWindow(p));
    }
    void Release(Qt::MouseButton button, ClientPoint p) {
        QTest::mouseRelease(Window(), button, {}, InWindow(p));
    }
    void Click(ClientPoint p) {
        // The pointer arrives before the press, so hovering and snapping have already been worked
        // out for this point.
        Move(p);
        Press(Qt::LeftButton, p);
        Release(Qt::LeftButton, p);
    }
    void RightClick(ClientPoint p) {
        Move(p);
        Press(Qt::RightButton, p);
        Release(Qt::RightButton, p);
    }
    // Sent to the view itself, so it works whichever widget has the keyboard focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(view, key, modifiers); }

    std::unique_ptr<EditorWindow> editor;
    std::unique_ptr<TempDir> levelFolder;
    // Neither pointer owns its object. Both belong to the current test's editor and are set anew
    // by NewLevel or OpenLevel, so they must not be used between cleanup and the next of these
    // calls.
    CdocMain* document = nullptr;
    CviewLevel* view = nullptr;
};

MARVANE_EDITOR_TEST_MAIN(LevelViewTest)
#include "LevelViewTest.moc"
