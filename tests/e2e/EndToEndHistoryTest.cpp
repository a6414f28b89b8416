#include "RunningEditor.h"

#include "ClistboxEntities.h"
#include "CommandIds.h"
#include "HistoryPanel.h"
#include "TempDir.h"

#include <QListWidget>

class EndToEndHistoryTest : public QObject {
    Q_OBJECT

private:
    TempDir dir;

    static QAction* UndoAction(const RunningEditor& editor) {
        return editor.Frame().CommandAction(CommandUndo);
    }
    static QAction* RedoAction(const RunningEditor& editor) {
        return editor.Frame().CommandAction(CommandRedo);
    }
    // Reads the whole panel at once, so a single comparison catches missing, extra and misordered
    // rows. Row 0 stands for the level as opened, so a row's number equals the history index it
    // leads to.
    static QStringList Rows(const QListWidget& panel) {
        QStringList rows;
        for (int i = 0; i < panel.count(); ++i) {
            rows << panel.item(i)->text();
        }
        return rows;
    }

private slots:
    void everyChangeIsUndoneWithTheKeysAndTheLevelSavesAsItWasOpened() {
        const std::string path = dir.Write("history.kv", TempDir::Read("levels/crossroads.kv"));
        const std::string opened = TempDir::Read(path);
        RunningEditor editor({path});
        QVERIFY(editor.started);
        CdocMain& document = *editor.Document();
        const int count = document.GetEntityCount();
        HistoryPanel* panel = editor.Frame().History();
        QVERIFY(panel != nullptr && panel->isVisible());
        QCOMPARE(Rows(*panel), QStringList{"<opened>"});
        QTRY_VERIFY(!UndoAction(editor)->isEnabled());
        QCOMPARE(UndoAction(editor)->text(), QStringLiteral("&Undo\tCtrl+Z"));

        // A drag of the ground polygon after a step: Undo (the item, the toolbar button and the
        // panel) is grayed from the press to the release.
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Flip vertical")));
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Flip vertical")));
        QTRY_VERIFY(UndoAction(editor)->isEnabled());
        QWidget* undoButton = editor.ToolbarButton(128, CommandUndo);
        QVERIFY(undoButton != nullptr && undoButton->isEnabled());
        QVERIFY(panel->isEnabled());
        QTest::mouseClick(editor.ToolbarButton(130, CommandTranslate), Qt::LeftButton);
        CviewLevel* view = editor.View();
        QTest::mouseMove(view, editor.At(-200, -200));
        QTest::mousePress(view, Qt::LeftButton, {}, editor.At(-200, -200));
        QVERIFY(editor.Controller()->Busy());
        QVERIFY(!panel->isEnabled());
        QTRY_VERIFY(!UndoAction(editor)->isEnabled());
        QVERIFY(!undoButton->isEnabled());
        QTest::mouseMove(view, editor.At(-180, -190));
        QTest::mouseMove(view, editor.At(-150, -150));
        // Nor does Ctrl+Z.
        editor.Key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(editor.Controller()->GetTool() != nullptr);
        QTest::mouseRelease(view, Qt::LeftButton, {}, editor.At(-150, -150));
        QCOMPARE(document.History().Count(), 3);
        QVERIFY(panel->isEnabled());
        QTRY_COMPARE(UndoAction(editor)->text(), QStringLiteral("&Undo Translate KVPolygon01\tCtrl+Z"));
        QVERIFY(UndoAction(editor)->isEnabled());
        QVERIFY(undoButton->isEnabled());
        // The two flips are taken back from the panel, which leaves the drag to redo; a step
        // replaces them all.
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {},
                          panel->visualItemRect(panel->item(0)).center());
        QCOMPARE(document.History().Index(), 0);
        QTest::mouseMove(view, editor.At(-200, -200));
        QTest::mousePress(view, Qt::LeftButton, {}, editor.At(-200, -200));
        QTest::mouseMove(view, editor.At(-180, -190));
        QTest::mouseMove(view, editor.At(-150, -150));
        QTest::mouseRelease(view, Qt::LeftButton, {}, editor.At(-150, -150));
        QCOMPARE(document.History().Count(), 1);
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("history.kv*"));

        // A road placed point by point: Undo is grayed and Ctrl+Z does nothing until it is finished.
        ClistboxEntities* list = editor.Frame().EntityList();
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() / 2, 1 * 30 + 15));
        editor.Click(-250, 200);
        QVERIFY2(!panel->isEnabled(), "from the first point on");
        editor.Click(-200, 250);
        QTRY_VERIFY(!UndoAction(editor)->isEnabled());
        editor.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.Controller()->GetMode(), ModeCreate);
        QCOMPARE(document.History().Index(), 1);
        // Nor does a click on the panel's first row.
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {},
                          panel->visualItemRect(panel->item(0)).center());
        QCOMPARE(editor.Controller()->GetMode(), ModeCreate);
        QCOMPARE(document.History().Index(), 1);
        QCOMPARE(panel->currentRow(), 1);
        editor.Click(-150, 200);
        editor.Click(-100, 250);
        editor.Key(Qt::Key_Return);
        QCOMPARE(document.GetEntityCount(), count + 1);
        const QString road = QString::fromStdString(document.GetEntityAt(0)->GetName());
        QTRY_COMPARE(UndoAction(editor)->text(), "&Undo Create " + road + "\tCtrl+Z");

        // Delete takes the new road away again, and a flip mirrors the whole level.
        editor.Key(Qt::Key_Delete);
        QCOMPARE(document.GetEntityCount(), count);
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Flip vertical")));
        QCOMPARE(Rows(*panel), (QStringList{"<opened>", "Translate KVPolygon01", "Create " + road,
                                            "Delete " + road, "Flip vertical"}));
        QCOMPARE(panel->currentRow(), 4);

        // A click on a row goes back to it: the road is there again, and selected.
        const QPoint row = panel->visualItemRect(panel->item(2)).center();
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(document.History().Index(), 2);
        QCOMPARE(document.GetEntityCount(), count + 1);
        QCOMPARE(editor.Controller()->GetCurrentEntity(), document.GetEntityAt(0));
        QCOMPARE(panel->currentRow(), 2);
        QTRY_COMPARE(RedoAction(editor)->text(), "&Redo Delete " + road + "\tCtrl+Y");

        // Ctrl+Z and Alt+Backspace back to the beginning: the level as it was opened.
        editor.Key(Qt::Key_Z, Qt::ControlModifier);
        editor.Key(Qt::Key_Backspace, Qt::AltModifier);
        QCOMPARE(document.History().Index(), 0);
        QVERIFY(!document.IsModified());
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("history.kv"));
        editor.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document.History().Index(), 0);
        ModalScript none;
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(none.Unexpected().isEmpty());
        QCOMPARE(TempDir::Read(path), opened);

        // Ctrl+Y and Ctrl+Shift+Z redo every step; the saved state is behind.
        for (int i = 0; i < 3; ++i) {
            editor.Key(Qt::Key_Y, Qt::ControlModifier);
        }
        editor.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(document.History().Index(), 4);
        QCOMPARE(document.GetEntityCount(), count);
        QVERIFY(document.IsModified());
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("history.kv*"));
        QTRY_VERIFY(!RedoAction(editor)->isEnabled());
        QCOMPARE(panel->currentRow(), 4);

        // Saved here, the mark follows the history past the save and back to it.
        editor.Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("history.kv"));
        editor.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("history.kv*"));
        QCOMPARE(editor.Frame().windowTitle(), QStringLiteral("Marvane - [history.kv*]"));
        editor.Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(editor.Frame().ActiveChild()->windowTitle(), QStringLiteral("history.kv"));
        QVERIFY(!document.IsModified());
        QVERIFY(none.Unexpected().isEmpty());

        // View > History hides and shows the panel.
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&View"), QStringLiteral("History")));
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&View"), QStringLiteral("History")));
        QTRY_VERIFY(panel->isVisible());
    }

    void eachLevelHasItsOwnHistoryAndClosingForgetsIt() {
        RunningEditor editor;
        QVERIFY(editor.started);
        CdocMain* first = editor.Document();
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Flip vertical")));
        // An empty level has nothing to flip.
        QCOMPARE(first->History().Count(), 0);
        // This is the level file itself and not a copy in the temporary folder, so this test must
        // not save it.
        QVERIFY(editor.Frame().OpenLevel("levels/crossroads.kv"));
        CdocMain* second = editor.Document();
        QVERIFY(second != first);
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("Tools"), QStringLiteral("Flip horizontal")));
        HistoryPanel* panel = editor.Frame().History();
        QCOMPARE(Rows(*panel), (QStringList{"<opened>", "Flip horizontal"}));
        QCOMPARE(editor.Frame().windowTitle(), QStringLiteral("Marvane - [crossroads.kv*]"));
        // With two windows open, the previous one is the first level's. It must still be open
        // here, since its pointer is compared again.
        editor.Frame().MdiArea()->activatePreviousSubWindow();
        QTRY_COMPARE(editor.Document(), first);
        QCOMPARE(Rows(*panel), QStringList{"<opened>"});
        // The other level still has a step to undo, so a grayed Undo shows that the action follows
        // the active level.
        QTRY_VERIFY(!UndoAction(editor)->isEnabled());
    }
};

// The surface format is set before the QApplication is built, and that must exist before the test
// creates widgets. The result of qExec becomes the exit code, nonzero when a test fails.
int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    EndToEndHistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndHistoryTest.moc"
