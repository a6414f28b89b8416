#include "RunningEditor.h"

#include "CommandIds.h"
#include "TempDir.h"
#include "XPointer.h"

#include <QImage>

#include <X11/keysym.h>

namespace {

// Road01 (the file's last line, read first and drawn on top) ends off the grid and off any whole pixel; Road02 starts
// 50 units to the right of it and 100 up.
const std::string kRoads = "Road 255 127 63 null 1.0 4 200 100 250 100 300 100 350 100 20\r\n"
                           "Road 255 127 63 null 1.0 4 0 0 50 0 100 0 150.123457 -0.333333 20\r\n";

// The words of the file's lines, a line each.
std::vector<QStringList> Words(const std::string& text) {
    std::vector<QStringList> lines;
    for (const QString& line :
         QString::fromStdString(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        lines.push_back(line.split(' '));
    }
    return lines;
}

QPoint At(CviewLevel& view, double x, double y) {
    const ClientPoint p = view.Camera().LevelToClientAnywhere({x, y, 0});
    return {p.x, p.y};
}

} // namespace

// Snapping to entities in the running editor, with real drags of the X pointer.
class EndToEndSnappingTest : public QObject {
    Q_OBJECT

private slots:
    void aRoadEndDraggedOntoAnotherIsSavedWithItsVeryNumbers() {
        TempDir dir;
        const std::string path = dir.Write("roads.kv", kRoads);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        CviewLevel& view = *editor.View();
        QTest::qWait(50);
        QVERIFY(editor.Frame().CommandAction(CommandSnapToEntities)->isChecked());
        Entity* road02 = editor.Document()->GetEntityAt(1);
        QCOMPARE(road02->GetName(), std::string("Road02"));

        // Reshape Road02's start to about 3 pixels from Road01's end, where the grid alone would put it
        // on (150, 0).
        if (!ClickXButton(view, At(view, 0, 300), 1)) {
            QSKIP("The X server has no test extension");
        }
        QVERIFY(PressXKeys({XK_h}));
        QTRY_COMPARE(editor.Controller()->GetToolId(), static_cast<int>(CommandReshape));
        QVERIFY(DragXButton(view, At(view, 200, 100), At(view, 153, -2), 1));
        QTRY_VERIFY(editor.Document()->IsModified());
        QCOMPARE(editor.Frame().PaneText(0), QStringLiteral("Ready"));

        QVERIFY(PressXKeys({XK_Control_L, XK_s}));
        QTRY_VERIFY(!editor.Document()->IsModified());
        const std::vector<QStringList> saved = Words(TempDir::Read(path));
        QCOMPARE(saved.size(), std::size_t{2});
        // Road02's first point, then Road01's last one, each "x y".
        const QStringList dropped = saved[0].mid(7, 2);
        const QStringList target = saved[1].mid(13, 2);
        QCOMPARE(dropped, target);
        QCOMPARE(target, (QStringList{"150.123457", "-0.333333"}));
    }

    void theTargetIsMarkedWhileTheSnapHolds() {
        TempDir dir;
        RunningEditor editor({dir.Write("roads.kv", kRoads)});
        QVERIFY(editor.started);
        CviewLevel& view = *editor.View();
        QTest::qWait(50);
        QVERIFY(editor.Controller()->BeginCreate("Tree"));
        const QPoint end = At(view, 150.123457, -0.333333);
        const auto pixel = [&view](QPoint p) {
            const QImage image = view.grabFramebuffer();
            const double ratio = view.devicePixelRatioF();
            return QColor(image.pixel(static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio)));
        };
        // The square's left and right edges, half its side from the target.
        const int half = CviewLevel::kSnapMarkerSize / 2;
        const QPoint edges[] = {{end.x() - half, end.y() + 2}, {end.x() + half, end.y() + 2}};
        QTest::mouseMove(&view, {end.x() - 60, end.y() - 60});
        QTRY_VERIFY(!view.Input().SnapMarkerShown());
        QTRY_VERIFY(!view.Drawing());
        for (const QPoint& p : edges) {
            QVERIFY(pixel(p) != CviewLevel::kSnapMarkerColour);
        }

        QTest::mouseMove(&view, {end.x() + 4, end.y() - 3});
        QTRY_VERIFY(view.Input().SnapMarkerShown());
        QCOMPARE(view.Input().SnapMarkerShown()->label, std::string("Road01 end"));
        QTRY_COMPARE(editor.Frame().PaneText(1), QStringLiteral("150.123,-0.333"));
        QTRY_VERIFY(!view.Drawing());
        for (const QPoint& p : edges) {
            QTRY_COMPARE(pixel(p), CviewLevel::kSnapMarkerColour);
        }

        QTest::mouseMove(&view, {end.x() + 40, end.y() - 40});
        QTRY_VERIFY(!view.Input().SnapMarkerShown());
        QTRY_VERIFY(!view.Drawing());
        for (const QPoint& p : edges) {
            QTRY_VERIFY(pixel(p) != CviewLevel::kSnapMarkerColour);
        }
    }
};

QTEST_MAIN(EndToEndSnappingTest)
#include "EndToEndSnappingTest.moc"
