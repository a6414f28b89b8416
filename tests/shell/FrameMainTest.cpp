#include "CdocMain.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "EditController.h"
#include "EditorWindow.h"
#include "FrameworkCommands.h"
#include "TempDir.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QStatusBar>

namespace {

QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

QStringList MenuTitles(const CframeMain& frame) {
    QStringList titles;
    for (const QAction* top : frame.menuBar()->actions()) {
        titles << top->text();
    }
    return titles;
}

} // namespace

class FrameMainTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        editor = std::make_unique<EditorWindow>();
        QVERIFY(editor->Ready());
    }
    void cleanup() { editor.reset(); }

    void ANewLevelOpensMaximisedInItsOwnWindow() {
        CframeMain& frame = *editor->frame;
        QCOMPARE(MenuTitles(frame), (QStringList{"&File", "&View", "&Help"}));
        CdocMain* document = frame.Framework().NewDocument();
        QVERIFY(document != nullptr);
        CframeChild* child = frame.ActiveChild();
        QVERIFY(child != nullptr);
        QVERIFY(child->isMaximized());
        QCOMPARE(child->windowTitle(), QStringLiteral("Marvane1"));
        QCOMPARE(&child->View()->GetDocument(), document);
        QCOMPARE(MenuTitles(frame),
                 (QStringList{"&File", "&Edit", "&View", "Tools", "Z-Order", "&Window", "&Help"}));
        // The window keeps the keyboard, and the view has it.
        QCOMPARE(QApplication::activeWindow(), &frame);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child->View()));
        QVERIFY(child->View()->context() != nullptr && child->View()->context()->isValid());
        QVERIFY(child->View()->context()->format().profile() != QSurfaceFormat::CoreProfile);
        QVERIFY(child->View()->ContextError().isEmpty());
        frame.Framework().NewDocument();
        QCOMPARE(frame.ActiveChild()->windowTitle(), QStringLiteral("Marvane2"));
    }

    void TheStatusBarShowsReadyAndTheGridStep() {
        CframeMain& frame = *editor->frame;
        frame.Framework().NewDocument();
        QCOMPARE(frame.PaneText(0), QStringLiteral("Ready"));
        QCOMPARE(frame.PaneText(3), QStringLiteral("25.00"));
        int hundredWide = 0;
        for (const QLabel* label : frame.statusBar()->findChildren<QLabel*>()) {
            hundredWide += label->width() == 100 ? 1 : 0;
        }
        QCOMPARE(hundredWide, 3);
    }

    void ToolsAreEnabledOnlyInALevelWithEntitiesAndMarkTheChosenOne() {
        CframeMain& frame = *editor->frame;
        QAction* rotate = frame.Actions().Action(CommandRotate);
        QAction* select = frame.Actions().Action(CommandSelect);
        frame.Framework().NewDocument();
        frame.Actions().UpdateStates();
        QVERIFY(!rotate->isEnabled());
        QVERIFY(!select->isChecked());
        CdocMain* town = frame.Framework().OpenDocument("levels/town.kv");
        QVERIFY(town != nullptr);
        QCOMPARE(frame.GetActiveDocument(), town);
        frame.Actions().UpdateStates();
        QVERIFY(rotate->isEnabled());
        QVERIFY(select->isChecked());
        rotate->trigger();
        QCOMPARE(EditController::Of(*town)->GetToolId(), int(CommandRotate));
        QVERIFY(rotate->isChecked());
        QVERIFY(!select->isChecked());
        // Nothing is selected: the drawing order cannot change, whatever asks for it.
        QVERIFY(!frame.Router().Execute(CommandMoveToTop));
        QVERIFY(!frame.Actions().Action(CommandMoveToTop)->isEnabled());
    }

    void ThePopupTakesTheMenusAfterTheMaximisedWindowsMenu() {
        CframeMain& frame = *editor->frame;
        frame.Framework().OpenDocument("levels/town.kv");
        const QList<QAction*> bar = frame.menuBar()->actions();
        QMenu popup;
        frame.FillViewPopup(popup);
        QStringList expected = Texts(bar.at(3)->menu()->actions());
        expected << "-" << Texts(bar.at(4)->menu()->actions());
        QCOMPARE(Texts(popup.actions()), expected);
        QCOMPARE(expected.first(), QStringLiteral("Select"));
        // The menu bar's own actions, so that states and marks are the same.
        QVERIFY(popup.actions().contains(frame.Actions().Action(CommandRotate)));

        frame.ActiveChild()->showNormal();
        QMenu restored;
        frame.FillViewPopup(restored);
        QStringList restoredItems = Texts(bar.at(4)->menu()->actions());
        restoredItems << "-" << Texts(bar.at(5)->menu()->actions());
        QCOMPARE(Texts(restored.actions()), restoredItems);
        QCOMPARE(restoredItems.first(), QStringLiteral("Move to top"));
    }

    void SavingWritesTheLevelToItsFile() {
        CframeMain& frame = *editor->frame;
        TempDir dir;
        const std::string path = dir.Write("level.kv", TempDir::Read("levels/crossroads.kv"));
        CdocMain* document = frame.Framework().OpenDocument(path);
        QVERIFY(document != nullptr);
        QCOMPARE(frame.ActiveChild()->windowTitle(), QStringLiteral("level.kv"));
        const std::string before = document->Writer().FormatToString();
        QVERIFY(frame.Router().Execute(CommandFlipHorizontal));
        QVERIFY(document->IsModified());
        QTest::keyClick(editor->View(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!document->IsModified());
        const std::string saved = TempDir::Read(path);
        QVERIFY(saved != before);
        QCOMPARE(saved, document->Writer().FormatToString());
    }

    void ClosingTheLastWindowOfALevelClosesTheLevel() {
        CframeMain& frame = *editor->frame;
        frame.Framework().NewDocument();
        QPointer<CframeChild> child = frame.ActiveChild();
        child->close();
        QTRY_VERIFY(child.isNull());
        QVERIFY(frame.Framework().Documents().empty());
        QVERIFY(frame.GetActiveDocument() == nullptr);
        QCOMPARE(MenuTitles(frame), (QStringList{"&File", "&View", "&Help"}));
    }

private:
    std::unique_ptr<EditorWindow> editor;
};

MARVANE_EDITOR_TEST_MAIN(FrameMainTest)
#include "FrameMainTest.moc"
