#include "RunningEditor.h"

#include "CommandIds.h"
#include "XPointer.h"

#include <QImage>

#include <X11/keysym.h>

// Selecting many entities in the running editor with real clicks, Ctrl+clicks and drags.
class EndToEndSelectionTest : public QObject {
    Q_OBJECT

private:
    static Entity* Place(EditController& controller, const char* kind, std::vector<Vector3> points) {
        controller.BeginCreate(kind);
        Entity* entity = controller.GetCurrentEntity();
        for (const Vector3& p : points) {
            entity->InsertPoint(p, -1);
        }
        controller.EndCreate(false);
        return entity;
    }
    static QPoint At(CviewLevel& view, double x, double y) {
        const ClientPoint p = view.Camera().LevelToClientAnywhere({x, y, 0});
        return {p.x, p.y};
    }
    static QRgb PixelAt(CviewLevel& view, QPoint p) {
        const QImage image = view.grabFramebuffer();
        const double ratio = view.devicePixelRatioF();
        return image.pixel(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio));
    }

private slots:
    void clicksCtrlClicksAndRectanglesSelectAndTheSelectionIsOutlined() {
        RunningEditor editor;
        QVERIFY(editor.started);
        CdocMain* document = editor.Document();
        QVERIFY(document != nullptr);
        EditController& controller = *EditController::Of(*document);
        Entity* left = Place(controller, "Tree", {{-100, 0, 0}, {-80, 0, 0}});
        Entity* right = Place(controller, "Tree", {{100, 0, 0}, {120, 0, 0}});
        Entity* far = Place(controller, "Tree", {{0, 200, 0}, {20, 200, 0}});
        controller.SelectNone();
        CviewLevel& view = *editor.View();
        QTest::qWait(50);

        if (!ClickXButton(view, At(view, -100, 5), 1)) {
            QSKIP("The X server has no test extension");
        }
        QTRY_COMPARE(controller.GetCurrentEntity(), left);
        QVERIFY(ClickXButton(view, At(view, 100, 5), 1, {XK_Control_L}));
        QTRY_COMPARE(controller.SelectionCount(), 2);
        QCOMPARE(controller.GetCurrentEntity(), right);
        QTRY_COMPARE(editor.Frame().PaneText(0), QStringLiteral("2 entities selected"));

        // The outline lies on the rim, where nothing else is drawn.
        const QPoint rim = At(view, 100, 20);
        QTRY_VERIFY(!view.Drawing());
        QTest::qWait(50);
        const QRgb outlined = PixelAt(view, rim);
        QVERIFY(PressXKeys({XK_Control_L, XK_Shift_L, XK_a}));
        QTRY_COMPARE(controller.SelectionCount(), 0);
        QTest::qWait(50);
        QVERIFY(PixelAt(view, rim) != outlined);

        // Dragged to the right: what lies wholly inside.
        QVERIFY(DragXButton(view, At(view, -150, 50), At(view, 150, -50), 1));
        QTRY_COMPARE(controller.SelectionCount(), 2);
        QVERIFY(controller.IsSelected(left) && controller.IsSelected(right));
        // Dragged to the left: what it reaches.
        QVERIFY(DragXButton(view, At(view, 40, 230), At(view, 10, 170), 1));
        QTRY_COMPARE(controller.SelectedEntities(), std::vector<Entity*>{far});
        // With Ctrl, added.
        QVERIFY(DragXButton(view, At(view, -150, 50), At(view, -50, -50), 1, {XK_Control_L}));
        QTRY_COMPARE(controller.SelectionCount(), 2);
        QVERIFY(controller.IsSelected(left) && controller.IsSelected(far));
    }

    void aDragOfTheSelectionMovesItAllAsOneUndoStep() {
        RunningEditor editor;
        QVERIFY(editor.started);
        CdocMain* document = editor.Document();
        EditController& controller = *EditController::Of(*document);
        Entity* left = Place(controller, "Tree", {{-100, 0, 0}, {-75, 0, 0}});
        Entity* right = Place(controller, "Building", {{100, 0, 0}, {150, 50, 0}});
        const std::string before = document->Writer().FormatToString();
        CviewLevel& view = *editor.View();
        view.setFocus();
        QTest::qWait(50);
        if (!PressXKeys({XK_Control_L, XK_a})) {
            QSKIP("The X server has no test extension");
        }
        QTRY_COMPARE(controller.SelectionCount(), 2);
        QVERIFY(PressXKeys({XK_t}));
        QTRY_COMPARE(controller.GetToolId(), static_cast<int>(CommandTranslate));
        QVERIFY(DragXButton(view, At(view, 125, 25), At(view, 175, 75), 1));
        QTRY_COMPARE(left->GetPoint(0), Vector3(-50, 50, 0));
        QCOMPARE(right->GetPoint(1), Vector3(200, 100, 0));
        QCOMPARE(controller.SelectionCount(), 2);
        QVERIFY(PressXKeys({XK_Control_L, XK_z}));
        QTRY_COMPARE(document->Writer().FormatToString(), before);
        QCOMPARE(controller.SelectionCount(), 2);
    }
};

QTEST_MAIN(EndToEndSelectionTest)
#include "EndToEndSelectionTest.moc"
