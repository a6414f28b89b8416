#include "RunningEditor.h"

#include "CommandIds.h"
#include "RoadMesh.h"
#include "TempDir.h"
#include "XPointer.h"

#include <X11/keysym.h>

#include <cmath>

// Editing a road's curve in the running editor with real clicks, drags and the popup menu.
class EndToEndCurveTest : public QObject {
    Q_OBJECT

private:
    TempDir dir;

    static QPoint At(CviewLevel& view, const Vector3& p) {
        const ClientPoint c = view.Camera().LevelToClientAnywhere(p);
        return {c.x, c.y};
    }
    static QString LastStep(const CdocMain& document) {
        const LevelHistory& history = document.History();
        return history.Index() > 0 ? QString::fromStdString(history.Step(history.Index() - 1).Name())
                                   : QString();
    }
    // Clicks the popup's item with this text with the real pointer once the popup shows; the flag
    // is set when it has.
    static std::shared_ptr<bool> WhenPopupShowsChoose(const QString& text) {
        auto chosen = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, chosen, text] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr || popup->objectName() != QLatin1String("viewPopup") ||
                !popup->isVisible()) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            for (QAction* item : popup->actions()) {
                if (item->text() == text && item->isEnabled()) {
                    ClickXButton(*popup, popup->actionGeometry(item).center(), 1);
                    *chosen = true;
                    return;
                }
            }
            popup->close();
        });
        timer->start(20);
        return chosen;
    }

private slots:
    void aJointDragADoubleClickAndThePopupEachMakeOneStep() {
        RunningEditor editor;
        QVERIFY(editor.started);
        CdocMain* document = editor.Document();
        EditController& controller = *EditController::Of(*document);
        controller.BeginCreate("Road");
        Entity* road = controller.GetCurrentEntity();
        for (const Vector3& p : std::initializer_list<Vector3>{{-200, 0, 0},
                                                               {-150, 100, 0},
                                                               {-50, 100, 0},
                                                               {0, 0, 0},
                                                               {50, -100, 0},
                                                               {150, -100, 0},
                                                               {200, 0, 0}}) {
            road->InsertPoint(p, -1);
        }
        controller.EndCreate(false);
        controller.SelectNone();
        const std::string opened = document->Writer().FormatToString();
        CviewLevel& view = *editor.View();
        view.setFocus();
        QTest::qWait(50);
        if (!PressXKeys({XK_b})) {
            QSKIP("The X server has no test extension");
        }
        QTRY_COMPARE(controller.GetToolId(), static_cast<int>(CommandEditCurve));

        // The joint moves by a (snapped) offset, its handles with it.
        QVERIFY(DragXButton(view, At(view, {0, 0, 0}), At(view, {25, 50, 0}), 1));
        QTRY_COMPARE(road->GetPoint(3), Vector3(25, 50, 0));
        QCOMPARE(road->GetPoint(2), Vector3(-25, 150, 0));
        QCOMPARE(road->GetPoint(4), Vector3(75, -50, 0));
        QTRY_COMPARE(LastStep(*document), QStringLiteral("Edit Curve Road01"));

        // A double click on the first segment's centre line adds a joint there.
        const Vector3 control[4] = {road->GetPoint(0), road->GetPoint(1), road->GetPoint(2),
                                    road->GetPoint(3)};
        const QPoint middle = At(view, SegmentPoint(control, 0.5));
        QVERIFY(ClickXButton(view, middle, 1));
        QVERIFY(ClickXButton(view, middle, 1));
        QTRY_COMPARE(road->GetPointCount(), 10);
        QCOMPARE(road->GetPoint(0), Vector3(-200, 0, 0));
        QCOMPARE(road->GetPoint(6), Vector3(25, 50, 0));
        QTRY_COMPARE(LastStep(*document), QStringLiteral("Insert Joint Road01"));

        // The popup of a right click on the last segment splits the road there.
        const Vector3 last[4] = {road->GetPoint(6), road->GetPoint(7), road->GetPoint(8), road->GetPoint(9)};
        const std::shared_ptr<bool> chosen = WhenPopupShowsChoose(QStringLiteral("Split Road Here"));
        QVERIFY(ClickXButton(view, At(view, SegmentPoint(last, 0.5)), 3));
        QTRY_VERIFY(*chosen);
        QTRY_COMPARE(document->GetEntityCount(), 2);
        const Entity* rest = document->GetEntityAt(0);
        QCOMPARE(rest->GetName(), std::string("Road02"));
        QCOMPARE(rest->GetPoint(0), road->GetPoint(-1));
        QCOMPARE(rest->GetPoint(-1), Vector3(200, 0, 0));
        QTRY_COMPARE(LastStep(*document), QStringLiteral("Split Road Here Road01"));

        // Three steps, and three undos give the level back as it was.
        editor.Activate();
        view.setFocus();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(PressXKeys({XK_Control_L, XK_z}));
            QTest::qWait(20);
        }
        QTRY_COMPARE(document->Writer().FormatToString(), opened);
    }

    // A road end dragged near another road's end lands on it, continues it smoothly, and is saved
    // with the same numbers.
    void aDroppedEndSnapsJoinsSmoothlyAndIsSavedOnTheOtherEnd() {
        const std::string path =
            dir.Write("joins.kv", "Road 255 127 63 null 1.0 4 0 0 50 50 100 50 150 0 20\r\n"
                                  "Road 255 127 63 null 1.0 4 160 40 200 80 250 80 300 40 20\r\n");
        RunningEditor editor({path});
        QVERIFY(editor.started);
        CdocMain* document = editor.Document();
        QCOMPARE(document->GetEntityCount(), 2);
        const Entity* a = document->GetEntityAt(1);
        const Entity* b = document->GetEntityAt(0);
        CviewLevel& view = *editor.View();
        view.setFocus();
        QTest::qWait(50);
        if (!PressXKeys({XK_b})) {
            QSKIP("The X server has no test extension");
        }
        QTRY_COMPARE(EditController::Of(*document)->GetToolId(), static_cast<int>(CommandEditCurve));
        QVERIFY(DragXButton(view, At(view, {160, 40, 0}), At(view, {153, 4, 0}), 1));
        QTRY_COMPARE(editor.Frame().PaneText(0), QStringLiteral("Road end joined smoothly"));
        QCOMPARE(b->GetPoint(0), a->GetPoint(-1));
        // A arrives along (1, -1); B now leaves the same way, its handle as long as before.
        const Vector3 handle = b->GetPoint(1) - b->GetPoint(0);
        QVERIFY(std::abs(handle.x + handle.y) < 1e-9 && handle.x > 0);
        QVERIFY(std::abs(std::hypot(handle.x, handle.y) - std::hypot(40.0, 40.0)) < 1e-9);

        QVERIFY(PressXKeys({XK_Control_L, XK_s}));
        QTRY_VERIFY(!document->IsModified());
        const std::string saved = TempDir::Read(path);
        QVERIFY2(saved.find(" 4 150.000000 0.000000 ") != std::string::npos, saved.c_str());
    }
};

QTEST_MAIN(EndToEndCurveTest)
#include "EndToEndCurveTest.moc"
