#include "CommandIds.h"
#include "IssuesDock.h"
#include "IssuesPanel.h"
#include "LevelHistory.h"
#include "LevelIssues.h"
#include "RunningEditor.h"
#include "TempDir.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Two roads 20 units wide meeting end to end at (150, 0), in a straight line.
const std::string kJoinedRoads = "Road 255 127 63 null 1.0 4 150 0 200 0 250 0 300 0 20\r\n"
                                 "Road 255 127 63 null 1.0 4 0 0 50 0 100 0 150 0 20\r\n";

QStringList Rows(const QTreeWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        rows << list.topLevelItem(i)->text(0) + " | " + list.topLevelItem(i)->text(1);
    }
    return rows;
}

// The client point of a level position in the view, wherever the view stands.
QPoint ClientOf(CviewLevel& view, double x, double y) {
    ClientPoint p;
    view.Camera().LevelToClient(Vector3(x, y, 0.0), p);
    return {p.x, p.y};
}

// A press at one level position, the pointer moved in steps to the other, a release there. The press
// waits until the status bar names the entity under the pointer, as a user sees it before pressing.
void Drag(const RunningEditor& editor, const QString& entity, double fromX, double toX) {
    CviewLevel& view = *editor.View();
    QTest::mouseMove(&view, ClientOf(view, fromX, 0));
    QTRY_COMPARE(editor.Frame().PaneText(2), entity);
    QTest::mousePress(&view, Qt::LeftButton, {}, ClientOf(view, fromX, 0));
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(&view, ClientOf(view, fromX + (toX - fromX) * step / 4, 0));
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, ClientOf(view, toX, 0));
}

bool Reddish(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

} // namespace

class EndToEndIssuesTest : public QObject {
    Q_OBJECT

    TempDir dir;

private slots:
    void aDragThatOpensAGapShowsItAndOneThatClosesItTakesItAway() {
        const std::string path = dir.Write("roads.kv", kJoinedRoads);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        IssuesPanel& panel = *editor.Frame().Issues()->Panel();
        QTreeWidget& list = *panel.List();
        QVERIFY(list.isVisible());
        CdocMain& level = *editor.Document();
        // The file's last line is read first: Road01 runs from (0, 0) to (150, 0).
        Entity* road01 = level.GetEntityAt(0);
        Entity* road02 = level.GetEntityAt(1);
        QCOMPARE(road01->GetName(), std::string("Road01"));
        QTRY_VERIFY(panel.IssuesOf(level) && panel.IssuesOf(level)->ResultIsCurrent());
        QCOMPARE(Rows(list), QStringList());

        // The Move tool drags Road02 one unit to the right, off the grid: its start leaves Road01's end.
        QVERIFY(editor.Frame().OnCommand(CommandSnapToGrid));
        QTRY_VERIFY(!editor.Frame().CommandAction(CommandSnapToGrid)->isChecked());
        // One unit away, the end would snap back onto Road01's.
        editor.Controller()->SetSnapToEntities(false);
        QVERIFY(editor.Frame().OnCommand(CommandTranslate));
        Drag(editor, QStringLiteral("Road02"), 225, 226);
        QCOMPARE(road02->GetPoint(0).x, 151.0);
        QTRY_COMPARE(Rows(list), QStringList{"Road01 ends 1 unit from Road02's end | Road01, Road02"});

        // A double-click on the row selects both roads, the one the issue is about current, and
        // shows the place; while the row is current, the place is marked in the view.
        QTreeWidgetItem* row = list.topLevelItem(0);
        const QPoint centre = list.visualItemRect(row).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(editor.Controller()->SelectionCount(), 2);
        QCOMPARE(editor.Controller()->GetCurrentEntity(), road01);
        CviewLevel* view = editor.View();
        QVERIFY(view->IssuePlace().has_value());
        QCOMPARE(view->IssuePlace()->x, 150.0);
        ClientPoint mark;
        QVERIFY(view->Camera().LevelToClient(*view->IssuePlace(), mark));
        QVERIFY(std::abs(mark.x - view->width() / 2) < 5 && std::abs(mark.y - view->height() / 2) < 5);
        QVERIFY(view->Camera().zoom > 1.0);
        QTRY_VERIFY(!view->Drawing());
        const QImage frame = view->grabFramebuffer();
        const qreal ratio = frame.devicePixelRatio();
        bool ring = false;
        for (int dx = 9; dx <= 15 && !ring; ++dx) {
            ring = Reddish(
                frame.pixel(static_cast<int>((mark.x + dx) * ratio), static_cast<int>(mark.y * ratio)));
        }
        QVERIFY2(ring, "the place is marked with a red ring");

        // Fix snaps Road01's end onto Road02's start as one step, which Undo takes back.
        QPushButton& fix = *panel.FixButton();
        QTRY_VERIFY(fix.isEnabled());
        QTest::mouseClick(&fix, Qt::LeftButton);
        QCOMPARE(road01->GetPoint(3).x, 151.0);
        QCOMPARE(level.History().Step(level.History().Index() - 1).Name(), std::string("Fix: road gap"));
        QTRY_COMPARE(Rows(list), QStringList());
        QVERIFY(editor.Frame().OnCommand(CommandUndo));
        QCOMPARE(road01->GetPoint(3).x, 150.0);
        QTRY_COMPARE(Rows(list).size(), 1);

        // A save tells of the issue in the status bar.
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(editor.Frame().PaneText(0), QStringLiteral("Saved. 1 warning"));

        // Dragged back, the gap is gone, and so is the mark.
        QVERIFY(editor.Frame().OnCommand(CommandTranslate));
        // The view shows the place close up; at one unit a pixel again, a pixel's drag is a unit.
        QVERIFY(editor.Frame().OnCommand(CommandActualSize));
        Drag(editor, QStringLiteral("Road02"), 180, 179);
        QCOMPARE(road02->GetPoint(0).x, 150.0);
        QTRY_COMPARE(Rows(list), QStringList());
        QTRY_VERIFY(!view->IssuePlace().has_value());
    }
};

QTEST_MAIN(EndToEndIssuesTest)
#include "EndToEndIssuesTest.moc"
