#include "CdialogColourTextureBar.h"
#include "CdocMain.h"
#include "CframeChild.h"
#include "ClistboxEntities.h"
#include "CommandIds.h"
#include "CrebarVertical.h"
#include "CstaticColour.h"
#include "CtreeLevelHierarchy.h"
#include "EditController.h"
#include "EditorWindow.h"
#include "Entity.h"
#include "FrameworkCommands.h"
#include "HistoryPanel.h"
#include "IssuesDock.h"
#include "IssuesPanel.h"
#include "KeyboardLocks.h"
#include "LevelIssues.h"
#include "PropertiesPanel.h"
#include "TempDir.h"
#include "TextureBinding.h"
#include "XKeyPress.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include <X11/keysym.h>

namespace {

// Separators become "-", so comparing two lists also checks where the groups of a menu are
// divided.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// The title must match with its mnemonic mark, as in "&Window". The result is null when the bar
// has no such menu, as for the level menus while no level is open.
QMenu* TopMenu(const CframeMain& frame, const QString& title) {
    for (QAction* top : frame.menuBar()->actions()) {
        if (top->menu() != nullptr && top->text() == title) {
            return top->menu();
        }
    }
    return nullptr;
}

const QStringList kToolItems{"Select\tE",           "Translate\tT",    "Rotate\tR",  "Scale\tC",
                             "Move pivot point\tM", "Change width\tW", "Reshape\tH", "Edit &Curve\tB",
                             "Texture scale\tX",    "Pivot",           "-",          "Flip vertical",
                             "Flip horizontal"};
const QStringList kOrderItems{"Move to top", "Move up", "Move down", "Move to bottom"};
// Between the popup's two menus.
const QStringList kClipboardItems{"-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "Delete\tDel", "-"};

// Records the text of every key press that reaches the watched widget.
class KeyTexts : public QObject {
public:
    // Keeps a reference to the caller's list, so the list has to be declared before the filter and
    // outlive it.
    explicit KeyTexts(QStringList& texts_) : texts(texts_) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            texts << static_cast<QKeyEvent*>(event)->text();
        }
        // The base class returns false, which lets the event go on to the widget. Returning true
        // would swallow the key, and the watched view could no longer react to it.
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList& texts;
};

} // namespace

class FrameMainTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function. If the window does not become active, QVERIFY
    // leaves init with a failure and the test function is not run, so the tests can rely on an
    // active window and a set frame pointer.
    void init() {
        editor = std::make_unique<EditorWindow>();
        QVERIFY(editor->Ready());
        frame = editor->frame.get();
    }
    void cleanup() { editor.reset(); }

    void ANewLevelOpensMaximisedInItsOwnWindow() {
        CdocMain* document = frame->NewLevel();
        QVERIFY(document != nullptr);
        CframeChild* child = frame->ActiveChild();
        QVERIFY(child != nullptr);
        QVERIFY(child->isMaximized());
        QCOMPARE(child->windowTitle(), QStringLiteral("Marvane1"));
        QCOMPARE(&child->View()->GetDocument(), document);
        // The cast gives both sides the same type, which QCOMPARE's template expects.
        QCOMPARE(EditController::Of(*document)->GetToolId(), int(CommandSelect));
        // The window keeps the keyboard, and the view has it.
        QCOMPARE(QApplication::activeWindow(), frame);
        // Focus arrives through the event loop after the window is made, so the comparison is
        // retried. A plain QCOMPARE could run too early.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child->View()));
        QVERIFY(child->View()->context() != nullptr && child->View()->context()->isValid());
        QVERIFY(child->View()->ContextError().isEmpty());
        // Only the core profile is ruled out; a compatibility context, or one that reports no
        // profile, passes.
        QVERIFY(child->View()->format().profile() != QSurfaceFormat::CoreProfile);
        frame->NewLevel();
        QCOMPARE(frame->ActiveChild()->windowTitle(), QStringLiteral("Marvane2"));
    }

    void TheStatusBarHasTheMessagePaneAndFourOfAHundredPixels() {
        frame->NewLevel();
        QCOMPARE(frame->PaneText(0), QStringLiteral("Ready"));
        QCOMPARE(frame->PaneText(3), QStringLiteral("25.00"));
        QCOMPARE(frame->PaneText(4), QStringLiteral("100%"));
        const QList<QLabel*> labels = frame->statusBar()->findChildren<QLabel*>();
        int fixed = 0;
        // Counts the labels that are exactly 100 pixels wide. This has to happen before the long
        // texts below are set, because those widen their panes.
        for (const QLabel* label : labels) {
            fixed += label->width() == 100 ? 1 : 0;
        }
        QCOMPARE(fixed, 4);
        frame->SetPaneText(2, QStringLiteral("Road01"));
        QCOMPARE(frame->PaneText(2), QStringLiteral("Road01"));

        // A pane grows to show its whole text, and goes back only for a much shorter one.
        const auto pane = [this](int index) {
            return frame->statusBar()->findChild<QLabel*>(QStringLiteral("pane%1").arg(index));
        };
        // Compares the text's advance in the label's own font with the contents rectangle, which
        // leaves out frame and margins. A label that is wide enough only with its border does not
        // pass.
        const auto showsAll = [&](int index) {
            QLabel* label = pane(index);
            return label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text());
        };
        // Pane 1 gets two texts in turn, so it is also checked when it has to grow for a longer
        // coordinate pair. Its width after the second one is the reference for the shrinking
        // checks.
        for (const auto& [index, text] :
             {std::pair{1, "-400.000,-325.000"}, std::pair{1, "63876.000,63820.000"},
              std::pair{2, "KVPolygon150120"}, std::pair{3, "1234567.00"}}) {
            frame->SetPaneText(index, QString::fromUtf8(text));
            QVERIFY2(showsAll(index), text);
        }
        const int wide = pane(1)->width();
        QVERIFY(wide > 100);
        // One character less than the 19 of the widest text: the pane must keep its width. The 11
        // characters of "0.000,0.000" are short enough to bring it back to 100.
        frame->SetPaneText(1, QStringLiteral("63876.000,63820.00"));
        QCOMPARE(pane(1)->width(), wide);
        frame->SetPaneText(1, QStringLiteral("0.000,0.000"));
        QCOMPARE(pane(1)->width(), 100);
        QVERIFY(showsAll(1));
    }

    void TheToolsAndZOrderMenusCarryTheirItems() {
        // The list stands in parentheses because the preprocessor does not treat braces as
        // grouping, and the commas would split it into several macro arguments. Without a level
        // the bar has three menus; opening one adds Edit, Tools, Z-Order and Window between them.
        QCOMPARE(Texts(frame->menuBar()->actions()), (QStringList{"&File", "&View", "&Help"}));
        frame->NewLevel();
        QCOMPARE(Texts(frame->menuBar()->actions()),
                 (QStringList{"&File", "&Edit", "&View", "Tools", "Z-Order", "&Window", "&Help"}));
        QCOMPARE(Texts(TopMenu(*frame, "Tools")->actions()), kToolItems);
        QCOMPARE(Texts(TopMenu(*frame, "Z-Order")->actions()), kOrderItems);
    }

    void TheBandsLieAtTheTopAndTheBottomInTheirOrder() {
        const auto band = [this](const char* name) {
            return frame->findChild<QToolBar*>(QString::fromUtf8(name));
        };
        // Listed in the expected order from left to right within each area, since the loop
        // compares each band with the entry before it.
        const std::vector<std::pair<const char*, Qt::ToolBarArea>> bands = {
            {"Main", Qt::TopToolBarArea},
            {"Tools", Qt::TopToolBarArea},
            {"Z-Order", Qt::TopToolBarArea},
            {"View control", Qt::BottomToolBarArea},
            {"Colour and texture", Qt::BottomToolBarArea}};
        for (std::size_t i = 0; i < bands.size(); ++i) {
            QToolBar* bar = band(bands[i].first);
            QVERIFY2(bar != nullptr && bar->isVisible(), bands[i].first);
            QCOMPARE(frame->toolBarArea(bar), bands[i].second);
            // The caption shows beside the gripper, before the band's buttons or controls.
            auto* caption = qobject_cast<QLabel*>(bar->widgetForAction(bar->actions().front()));
            QVERIFY2(caption != nullptr && caption->isVisible(), bands[i].first);
            QCOMPARE(caption->text(), QString::fromUtf8(bands[i].first));
            // Action 0 is the caption and action 1 the first button or control, so the caption's
            // right edge must lie left of that widget.
            QVERIFY(caption->geometry().right() < bar->widgetForAction(bar->actions().at(1))->x());
            // Only neighbours in the same area are compared: Tools with Main, Z-Order with Tools,
            // and Colour and texture with View control. Z-Order and View control lie at different
            // edges, so that pair is skipped.
            if (i > 0 && bands[i - 1].second == bands[i].second) {
                // One row, left to right.
                QToolBar* before = band(bands[i - 1].first);
                QCOMPARE(bar->y(), before->y());
                QVERIFY(bar->x() > before->x());
            }
        }
    }

    void TheBandsAndPanelsStayInTheirRebars() {
        frame->NewLevel();
        // The main window offers no menu that hides the panels or the bands, not even over a band.
        QVERIFY(frame->createPopupMenu() == nullptr);
        for (QWidget* target : std::initializer_list<QWidget*>{
                 frame->findChild<QToolBar*>(QStringLiteral("Tools")),
                 frame->findChild<QToolBar*>(QStringLiteral("Colour and texture")), frame->LeftRebar()}) {
            // The event is sent straight to the widget, as a right click at (4, 4) would cause.
            // Since sendEvent returns after delivery, a popup opened without blocking would
            // already be the active popup widget at the check.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                                    target->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(target, &event);
            QVERIFY(QApplication::activePopupWidget() == nullptr);
        }
        QVERIFY(frame->LeftRebar()->isVisible() && frame->RightRebar()->isVisible());

        // A band moves along its rebar by its gripper, but never out of it.
        for (const auto& [name, area] :
             {std::pair{"Main", Qt::TopToolBarArea}, std::pair{"Tools", Qt::TopToolBarArea},
              std::pair{"Z-Order", Qt::TopToolBarArea}, std::pair{"View control", Qt::BottomToolBarArea},
              std::pair{"Colour and texture", Qt::BottomToolBarArea}}) {
            QToolBar* bar = frame->findChild<QToolBar*>(QString::fromUtf8(name));
            QVERIFY2(bar->isMovable() && !bar->isFloatable(), name);
            QCOMPARE(bar->allowedAreas(), Qt::ToolBarAreas(area));
        }
        // Dragged by its gripper out of the window, the colour and texture band comes back to its place.
        QToolBar* colour = frame->findChild<QToolBar*>(QStringLiteral("Colour and texture"));
        QWindow* window = frame->windowHandle();
        // Eight pixels from the left edge at half height, converted to the frame's coordinates
        // because the mouse events go to the frame's window and not to the band.
        const QPoint gripper = colour->mapTo(frame, QPoint(8, colour->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, gripper);
        // Moves up in ten steps of 40 pixels, so the last move ends at 400, the point of the
        // release. A drag needs moves between press and release; a single jump would not act like
        // a real one.
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(window, gripper - QPoint(0, step * 40));
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, gripper - QPoint(0, 400));
        // It slides back.
        QTRY_VERIFY(!colour->isFloating());
        QCOMPARE(colour->window(), frame);
        QCOMPARE(frame->toolBarArea(colour), Qt::BottomToolBarArea);
    }

    void ToolsAreEnabledOnlyInALevelWithEntitiesAndMarkTheChosenOne() {
        QAction* rotate = frame->CommandAction(CommandRotate);
        QVERIFY(!rotate->isEnabled());
        CdocMain* document = frame->NewLevel();
        // An empty level is not enough to enable the tools, and Select is not marked either,
        // although it is the tool id of a new level. Both change once a level with entities is
        // active.
        QVERIFY(!rotate->isEnabled());
        QVERIFY(!frame->CommandAction(CommandSelect)->isChecked());
        QVERIFY(frame->OpenLevel("levels/town.kv"));
        QVERIFY(rotate->isEnabled());
        QVERIFY(frame->CommandAction(CommandSelect)->isChecked());
        rotate->trigger();
        CdocMain* town = frame->GetActiveDocument();
        // The town opens as a document of its own beside the empty level, so the tool id below is
        // read from the town's controller.
        QVERIFY(town != document);
        QCOMPARE(EditController::Of(*town)->GetToolId(), int(CommandRotate));
        QVERIFY(rotate->isChecked());
        QVERIFY(!frame->CommandAction(CommandSelect)->isChecked());
        // A disabled command is not carried out, whatever asks for it.
        QVERIFY(!frame->OnCommand(CommandMoveToTop));
    }

    void ThePopupTakesTheMenusAfterTheMaximisedWindowsMenu() {
        frame->OpenLevel("levels/town.kv");
        QMenu popup;
        frame->BuildViewPopup(popup);
        // With a maximised window the order is tools, clipboard items, Z-order items.
        QStringList expected = kToolItems;
        expected << kClipboardItems << kOrderItems;
        QCOMPARE(Texts(popup.actions()), expected);
        // The popup shows the menu bar's own actions, so their states are the same.
        QCOMPARE(popup.actions().at(2), frame->CommandAction(CommandRotate));

        // Once the window is no longer maximised, the Z-order items come first, then the clipboard
        // items, and the Window menu takes the place of the tools.
        frame->ActiveChild()->showNormal();
        QMenu restored;
        frame->BuildViewPopup(restored);
        QStringList restoredItems = kOrderItems;
        // The Window menu's items are read from the menu itself, because they include a list of
        // the open windows that changes with them.
        restoredItems << kClipboardItems << Texts(TopMenu(*frame, "&Window")->actions());
        QCOMPARE(Texts(restored.actions()), restoredItems);
    }

    void ThePivotChoiceAndPickingInsideHoldForEveryLevelAndAreKept() {
        CdocMain* first = frame->NewLevel();
        CdocMain* second = frame->NewLevel();
        QVERIFY(frame->QueryFrameCommand(CommandPivotSelectionCentre)->checked);
        QVERIFY(frame->QueryFrameCommand(CommandPickInside)->checked);
        QVERIFY(frame->OnCommand(CommandPivotEachOwn));
        QVERIFY(frame->OnCommand(CommandPickInside));
        for (CdocMain* level : {first, second}) {
            QCOMPARE(EditController::Of(*level)->GetPivotChoice(), PivotChoice::EachOwn);
            QVERIFY(!EditController::Of(*level)->PickInside());
        }
        QVERIFY(frame->QueryFrameCommand(CommandPivotEachOwn)->checked);
        QVERIFY(!frame->QueryFrameCommand(CommandPivotSelectionCentre)->checked);
        QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
        QCOMPARE(settings.value(QStringLiteral("Tools/Pivot")).toString(), QStringLiteral("EachOwn"));
        QCOMPARE(settings.value(QStringLiteral("View/PickInside")).toBool(), false);
        QVERIFY(frame->OnCommand(CommandPivotSelectionCentre));
        QVERIFY(frame->OnCommand(CommandPickInside));
        QCOMPARE(EditController::Of(*first)->GetPivotChoice(), PivotChoice::SelectionCentre);
    }

    void SnappingToEntitiesHoldsForEveryLevelAndIsKept() {
        CdocMain* first = frame->NewLevel();
        CdocMain* second = frame->NewLevel();
        QVERIFY(frame->QueryFrameCommand(CommandSnapToEntities)->checked);
        QVERIFY(frame->OnCommand(CommandSnapToEntities));
        QVERIFY(!frame->QueryFrameCommand(CommandSnapToEntities)->checked);
        for (CdocMain* level : {first, second}) {
            QVERIFY(!EditController::Of(*level)->SnapToEntities());
        }
        QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
        QCOMPARE(settings.value(QStringLiteral("Snap/Entities")).toBool(), false);
        QVERIFY(frame->OnCommand(CommandSnapToEntities));
        QVERIFY(EditController::Of(*first)->SnapToEntities());
        settings.sync();
        QCOMPARE(settings.value(QStringLiteral("Snap/Entities")).toBool(), true);
    }

    void SavingWritesTheLevelToItsFile() {
        TempDir dir;
        const std::string source = TempDir::Read("levels/crossroads.kv");
        // Works on a copy in a temporary directory, so saving does not touch the level file that
        // other tests read.
        const std::string path = dir.Write("level.kv", source);
        QVERIFY(frame->OpenLevel(path));
        QCOMPARE(frame->ActiveChild()->windowTitle(), QStringLiteral("level.kv"));
        CdocMain* document = frame->GetActiveDocument();
        // Taken from the writer and not from the source text, so that a difference after saving
        // comes from the flip and not from a different layout of the same data.
        const std::string before = document->Writer().FormatToString();
        QVERIFY(frame->OnCommand(CommandFlipHorizontal));
        QVERIFY(document->IsModified());
        // The shortcut for saving only works in the active window, so the test waits for
        // activation before it sends Ctrl+S.
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame->ActiveView(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!document->IsModified());
        const std::string saved = TempDir::Read(path);
        QVERIFY(saved != before);
        QCOMPARE(saved, document->Writer().FormatToString());
        // The recent-file list is on disk already.
        QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
        QCOMPARE(settings.value(QStringLiteral("Recent File List/File1")).toString(),
                 QString::fromStdString(path));
    }

    void ClosingTheLastWindowOfALevelClosesTheLevel() {
        frame->NewLevel();
        // QPointer turns null when the window is deleted. The deletion happens later in the event
        // loop, so the test waits for it before checking that the level is gone.
        QPointer<CframeChild> child = frame->ActiveChild();
        QVERIFY(frame->OnCommand(CommandFileClose));
        QTRY_VERIFY(child.isNull());
        QVERIFY(frame->GetActiveDocument() == nullptr);
        QVERIFY(frame->Framework().Documents().empty());
        QVERIFY(!frame->CommandAction(CommandFileSave)->isEnabled());
        QCOMPARE(Texts(frame->menuBar()->actions()), (QStringList{"&File", "&View", "&Help"}));
    }

    void TheWindowLeftWhenAMaximisedOneClosesIsMaximised() {
        frame->NewLevel();
        frame->NewLevel();
        // Closes the second level by command. The remaining window belongs to another level and
        // has to come up maximised as well.
        QVERIFY(frame->OnCommand(CommandFileClose));
        QTRY_COMPARE(frame->MdiArea()->subWindowList().size(), 1);
        QVERIFY(frame->ActiveChild() != nullptr);
        QVERIFY(frame->ActiveChild()->isMaximized());

        // By the window's close box: another window of the level, or the last window of a level.
        QVERIFY(frame->OnCommand(CommandWindowNew));
        // The level has two windows here, so closing one leaves the level open. Below, the window
        // of a newly made level is closed, which is the only one that level has. Both ways end
        // with one maximised window.
        QVERIFY(frame->ActiveChild()->close());
        QTRY_COMPARE(frame->MdiArea()->subWindowList().size(), 1);
        QVERIFY(frame->ActiveChild() != nullptr);
        QVERIFY(frame->ActiveChild()->isMaximized());
        frame->NewLevel();
        QVERIFY(frame->ActiveChild()->close());
        QTRY_COMPARE(frame->MdiArea()->subWindowList().size(), 1);
        QVERIFY(frame->ActiveChild() != nullptr);
        QVERIFY(frame->ActiveChild()->isMaximized());
    }

    void TheWindowMenuListsTheLevelWindowsAndActivatesThem() {
        CdocMain* first = frame->NewLevel();
        frame->NewLevel();
        QVERIFY(frame->OnCommand(CommandWindowNew));
        QMenu* window = TopMenu(*frame, "&Window");
        // The list of windows is brought up to date when the menu is about to show. Emitting the
        // signal does that without opening the menu, which would need input to close it again.
        emit window->aboutToShow();
        // The first five items are taken as they are, since only the list after them is under
        // test. It starts with a separator at index 5, so the window entries begin at index 6.
        QStringList expected = Texts(window->actions()).mid(0, 5);
        expected << "-"
                 << "&1 Marvane1"
                 << "&2 Marvane2:1"
                 << "&3 Marvane2:2";
        QCOMPARE(Texts(window->actions()), expected);
        QList<QAction*> entries = window->actions().mid(6);
        // The window opened last is the active one, so only the third entry has the check mark.
        QVERIFY(!entries[0]->isChecked() && !entries[1]->isChecked() && entries[2]->isChecked());
        entries[0]->trigger();
        QCOMPARE(frame->GetActiveDocument(), first);
        emit window->aboutToShow();
        QVERIFY(window->actions().at(6)->isChecked());
        // Five fixed items, the separator and three windows make 9. A second update must replace
        // the old entries; appending them would give a larger count.
        QCOMPARE(window->actions().size(), 9);

        // A minimised window chosen from the list comes up as a window, not as its icon.
        frame->ActiveChild()->showMinimized();
        emit window->aboutToShow();
        window->actions().at(6)->trigger();
        QCOMPARE(frame->GetActiveDocument(), first);
        QVERIFY(!frame->ActiveChild()->isMinimized());
        QVERIFY(frame->ActiveChild()->View()->isVisible());
    }

    void theHistoryBoundComesFromTheSettings() {
        // A number of megabytes is taken; anything else keeps the default.
        const std::pair<QVariant, std::size_t> cases[] = {
            {QVariant(1), std::size_t(1) << 20},
            {QVariant(QStringLiteral("lots")), LevelHistory::kDefaultMemoryLimit},
            {QVariant(-5), LevelHistory::kDefaultMemoryLimit},
        };
        // For the value 1 the limit is 1 << 20, that is 1048576 bytes. The text "lots" and the
        // number -5 both lead to the default. Each round makes a new level, because the bound is
        // checked on the history of a level made after the setting was changed.
        for (const auto& [value, limit] : cases) {
            {
                // The inner scope ends the settings object before the level is made, so the new
                // value has been handed over by the time the level's history gets its bound.
                QSettings settings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
                settings.setValue(QStringLiteral("Undo/MemoryLimitMB"), value);
            }
            CdocMain* document = frame->NewLevel();
            QVERIFY(document != nullptr);
            QCOMPARE(document->History().MemoryLimit(), limit);
        }
        // Removes the whole group, so that levels made by later tests get the default bound again.
        QSettings(QStringLiteral("Zarnik"), QStringLiteral("Marvane")).remove(QStringLiteral("Undo"));
    }

    void TabAndShiftTabLeadFromTheViewToThePanelsAndBack() {
        QVERIFY(frame->OpenLevel("levels/town.kv"));
        frame->NewLevel();
        for (const bool forward : {true, false}) {
            CviewLevel* view = frame->ActiveView();
            view->setFocus();
            QTRY_VERIFY(view->hasFocus());
            QTest::keyClick(view, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus != nullptr);
            QVERIFY2(qobject_cast<CviewLevel*>(focus) == nullptr, focus->metaObject()->className());
            QVERIFY(frame->isAncestorOf(focus));
        }
        auto* tree = frame->findChild<CtreeLevelHierarchy*>();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        CviewLevel* active = frame->ActiveView();
        QTest::keyClick(tree, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), frame->History());
        QTest::keyClick(frame->History(), Qt::Key_Tab);
        QWidget* issues = frame->Issues()->Panel()->List();
        QCOMPARE(QApplication::focusWidget(), issues);
        // Fix is disabled while no fixable issue is current, and so no stop.
        QTest::keyClick(issues, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), active);
        QCOMPARE(frame->ActiveView(), active);
    }

    void ALevelIsCheckedFromItsFirstFrameOn() {
        IssuesPanel* panel = frame->Issues()->Panel();
        // Hidden, the level's window draws no frame: the level is not checked yet.
        frame->hide();
        QVERIFY(frame->OpenLevel("levels/town.kv"));
        QCOMPARE(frame->MdiArea()->subWindowList().size(), 1);
        CdocMain& document =
            qobject_cast<CframeChild*>(frame->MdiArea()->subWindowList().front())->GetDocument();
        frame->Issues()->Follow(&document);
        QCOMPARE(panel->IssuesOf(document), nullptr);
        // Shown, it is checked; a second window of the level does not hold its checks up again.
        frame->show();
        QTRY_VERIFY(panel->IssuesOf(document) != nullptr);
        QVERIFY(panel->IssuesOf(document)->WaitForCurrent(10.0));
        QVERIFY(frame->OnCommand(CommandWindowNew));
        QVERIFY(panel->IssuesOf(document) != nullptr);
    }

    void F6LeadsFromTheViewThroughThePanelsAndShiftF6Back() {
        QVERIFY(frame->OpenLevel("levels/town.kv"));
        CviewLevel* view = frame->ActiveView();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        auto* tree = frame->findChild<CtreeLevelHierarchy*>();
        // Nothing selected: the Properties panel has no field to take the focus and is passed by.
        QWidget* expected[] = {frame->findChild<ClistboxEntities*>(), tree, frame->History(),
                               frame->Issues()->Panel()->List(), view};
        for (QWidget* pane : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
            QTRY_COMPARE(QApplication::focusWidget(), pane);
        }
        // With a selection its first field is a stop, between the tree and the history.
        EditController::Of(*frame->GetActiveDocument())
            ->SelectEntity(frame->GetActiveDocument()->GetEntityAt(0));
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_F6);
        QWidget* field = QApplication::focusWidget();
        QVERIFY(field != nullptr && frame->Properties()->isAncestorOf(field));
        QCOMPARE(field->accessibleName(), QStringLiteral("Colour swatch"));
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Colour"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
        // From the tree's filter box on to the panel after the tree's.
        tree->FocusFilter();
        QTRY_VERIFY(tree->FilterBox()->hasFocus());
        QTest::keyClick(tree->FilterBox(), Qt::Key_F6);
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }

    void CascadedAndTiledWindowsShowTheirLevels() {
        frame->NewLevel();
        QVERIFY(frame->OnCommand(CommandWindowNew));
        QVERIFY(frame->OnCommand(CommandWindowNew));
        const QSize area = frame->MdiArea()->viewport()->size();
        // Cascade runs both before and after tiling, so it is also checked on windows that tiling
        // has just resized.
        for (const int arrangement :
             {int(CommandWindowCascade), int(CommandWindowTile), int(CommandWindowCascade)}) {
            QVERIFY(frame->OnCommand(arrangement));
            for (QMdiSubWindow* window : frame->MdiArea()->subWindowList()) {
                const QSize view = window->widget()->size();
                // With three windows, each view must still have at least a third of the area in
                // both directions. The size is that of the inner widget, without the window's
                // title bar, so a window shrunk to its frame fails.
                QVERIFY2(view.width() >= area.width() / 3 && view.height() >= area.height() / 3,
                         qPrintable(QStringLiteral("%1x%2").arg(view.width()).arg(view.height())));
                QVERIFY(QRect(QPoint(), area).contains(window->geometry().topLeft()));
            }
        }
    }

    void TheClipboardAndHelpKeysOfTheTableWork() {
        QVERIFY(frame->OpenLevel("levels/town.kv"));
        CdocMain* document = frame->GetActiveDocument();
        const int count = document->GetEntityCount();
        QWidget* view = frame->ActiveView();
        QTRY_COMPARE(QApplication::focusWidget(), view);
        // Nothing selected: copy does nothing.
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(frame->Clipboard().IsEmpty());

        // The steps build on each other: Ctrl+Insert copies entity 3, Shift+Insert pastes it and
        // makes count + 1, and Shift+Delete cuts the pasted copy and brings the number back to
        // count.
        EditController::Of(*document)->SelectEntity(document->GetEntityAt(3));
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(!frame->Clipboard().IsEmpty());
        QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(document->GetEntityCount(), count + 1);
        // The pasted copy is selected: cut takes it away again.
        QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(document->GetEntityCount(), count);
        QVERIFY(!frame->Clipboard().IsEmpty());
        // Undo has no handler; the next-pane keys have nothing to move to.
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Z, Qt::ControlModifier}, std::pair{Qt::Key_Backspace, Qt::AltModifier},
              std::pair{Qt::Key_F6, Qt::NoModifier}, std::pair{Qt::Key_F6, Qt::ShiftModifier}}) {
            QTest::keyClick(view, key, modifiers);
        }
        QCOMPARE(document->GetEntityCount(), count);
        QCOMPARE(frame->GetActiveDocument(), document);

        QString helpTitle;
        // F1 opens a modal dialog, and the key click does not return until that dialog is closed.
        // The timer is therefore started first and fires inside the dialog's own event loop, where
        // it reads the title and closes the dialog. Without it the test would hang.
        QTimer::singleShot(0, [&helpTitle] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            helpTitle = QApplication::activeModalWidget()->windowTitle();
            QApplication::activeModalWidget()->close();
        });
        QTest::keyClick(view, Qt::Key_F1);
        QCOMPARE(helpTitle, QStringLiteral("Help"));
    }

    void ThePromptOfTheCommandUnderThePointerShowsInPaneZero() {
        frame->NewLevel();
        QCOMPARE(frame->PaneText(0), QStringLiteral("Ready"));
        QToolBar* tools = frame->findChild<QToolBar*>(QStringLiteral("Tools"));
        QWidget* rotate = tools->widgetForAction(frame->CommandAction(CommandRotate));
        // Only moves the pointer, with no click, so the prompt has to come from hovering. The text
        // is retried because the move is handled in the event loop.
        QTest::mouseMove(rotate, rotate->rect().center());
        QTRY_COMPARE(frame->PaneText(0), QStringLiteral("Rotate an entity"));
        // Leaving the button for the view must bring the idle text back.
        QTest::mouseMove(frame->ActiveView(), frame->ActiveView()->rect().center());
        QTRY_COMPARE(frame->PaneText(0), QStringLiteral("Ready"));

        // A menu item's prompt, also that of a grayed item; a standard command's prompt stops before
        // its short name.
        QMenu* menu = TopMenu(*frame, "&Edit");
        QMenuBar* bar = frame->menuBar();
        // The menu is opened by a real click on its title, whose place comes from the menu bar's
        // geometry.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction* copy = frame->CommandAction(CommandCopy);
        // Makes sure the item is grayed, since the next check is meant to show that such an item
        // still gives its prompt.
        QVERIFY(!copy->isEnabled());
        // An open menu is a window of its own, so the move is sent to the menu's window, in the
        // menu's coordinates.
        QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(copy).center());
        QTRY_COMPARE(frame->PaneText(0), QStringLiteral("Copy the selection and put it on the Clipboard"));
        menu->close();
        QTRY_COMPARE(frame->PaneText(0), QStringLiteral("Ready"));

        // The view's popup too.
        QMenu popup(frame);
        frame->BuildViewPopup(popup);
        // popup() returns at once, whereas exec() would block here until the menu was closed.
        popup.popup(frame->mapToGlobal(QPoint(300, 300)));
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QTest::mouseMove(popup.windowHandle(),
                         popup.actionGeometry(frame->CommandAction(CommandMoveToBottom)).center());
        QTRY_COMPARE(frame->PaneText(0), QStringLiteral("Move to bottom"));
        popup.close();
        QTRY_COMPARE(frame->PaneText(0), QStringLiteral("Ready"));
    }

    void TheViewMenuShowsAndHidesTheMainToolbarAndTheStatusBar() {
        QToolBar* main = frame->findChild<QToolBar*>(QStringLiteral("Main"));
        QAction* toolbar = frame->CommandAction(CommandViewToolbar);
        QAction* statusBar = frame->CommandAction(CommandViewStatusBar);
        // Brings the check marks up to date before the first look at them. After each trigger
        // below there is no such call, so the triggered command has to update its own mark.
        frame->UpdateCommandStates();
        QVERIFY(toolbar->isEnabled() && toolbar->isChecked());
        QVERIFY(statusBar->isEnabled() && statusBar->isChecked());
        toolbar->trigger();
        QVERIFY(!main->isVisible());
        QVERIFY(!toolbar->isChecked());
        // The toolbar command hides the Main band alone; the other bands stay.
        QVERIFY(frame->findChild<QToolBar*>(QStringLiteral("Tools"))->isVisible());
        statusBar->trigger();
        QVERIFY(!frame->statusBar()->isVisible());
        QVERIFY(!statusBar->isChecked());
        toolbar->trigger();
        statusBar->trigger();
        QVERIFY(main->isVisible() && toolbar->isChecked());
        QVERIFY(frame->statusBar()->isVisible() && statusBar->isChecked());
    }

    void TheLockPanesFollowTheKeyboard() {
        const auto capsPane = [this] { return frame->PaneText(5); };
        QCOMPARE(capsPane(), QString());
        QVERIFY(SetCapsLock(true));
        // Read again at the next key event.
        QTest::keyClick(frame, Qt::Key_Shift);
        QCOMPARE(capsPane(), QStringLiteral("CAP"));
        QCOMPARE(frame->PaneText(6), QString());
        QCOMPARE(frame->PaneText(7), QString());
        QVERIFY(SetCapsLock(false));
        QTest::keyClick(frame, Qt::Key_Shift);
        QCOMPARE(capsPane(), QString());

        // And when the window is activated again.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(SetCapsLock(true));
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QCOMPARE(capsPane(), QStringLiteral("CAP"));
        // The lock belongs to the keyboard and outlives the editor window, so it is turned off
        // again for the tests that follow.
        QVERIFY(SetCapsLock(false));
    }

    void TheKeypadKeysOfTheKeyboardWork() {
        QVERIFY(frame->OpenLevel("levels/town.kv"));
        CdocMain* document = frame->GetActiveDocument();
        CviewLevel* view = frame->ActiveView();
        view->setFocus();
        // Plus takes the grid step to 10, and two presses of minus lead from there to 50. The
        // checks retry because the key press comes in through the event loop.
        QVERIFY(PressXKey(*frame, XK_KP_Add));
        QTRY_COMPARE(view->Camera().gridStep, 10.0);
        QVERIFY(PressXKey(*frame, XK_KP_Subtract));
        QVERIFY(PressXKey(*frame, XK_KP_Subtract));
        QTRY_COMPARE(view->Camera().gridStep, 50.0);

        // A box to type in keeps the keypad's characters.
        EditController* controller = EditController::Of(*document);
        // Selects the first entity with an enabled texture, because the scale box must accept
        // input for the next part. The check after the loop fails if the level has no such entity.
        for (int i = 0; i < document->GetEntityCount(); ++i) {
            const TextureBinding* binding = document->GetEntityAt(i)->GetTexture();
            if (binding != nullptr && binding->enabled) {
                controller->SelectEntity(document->GetEntityAt(i));
                break;
            }
        }
        auto* bar = frame->findChild<CdialogColourTextureBar*>();
        QVERIFY(bar->scaleEdit->isEnabled());
        bar->scaleEdit->setFocus();
        // Emptied first, so that the text can only be the minus sign typed next. The grid step
        // must stay at 50, which shows that the key went to the box and not to the view.
        bar->scaleEdit->clear();
        QVERIFY(PressXKey(*frame, XK_KP_Subtract));
        QTRY_COMPARE(bar->scaleEdit->text(), QStringLiteral("-"));
        QCOMPARE(view->Camera().gridStep, 50.0);

        // The keypad's Enter finishes a road.
        view->setFocus();
        const int count = document->GetEntityCount();
        // Starts a road and gives it five points directly, without clicks in the view. Enter must
        // then end the creation: the mode returns to the tool mode and the level has one entity
        // more.
        QVERIFY(controller->BeginCreate("Road"));
        for (int i = 0; i < 5; ++i) {
            controller->GetCurrentEntity()->InsertPoint({i * 10.0, 0, 0}, -1);
        }
        QVERIFY(PressXKey(*frame, XK_KP_Enter));
        QTRY_COMPARE(controller->GetMode(), ModeTool);
        QCOMPARE(document->GetEntityCount(), count + 1);
    }

    // The snap key is the character "s": with Caps Lock on, S types "S" and changes nothing, while
    // Shift+S types "s" and toggles snapping.
    void TheSnapKeyFollowsTheCharacterTyped() {
        frame->NewLevel();
        CviewLevel* view = frame->ActiveView();
        view->setFocus();
        QStringList typed;
        KeyTexts watch(typed);
        view->installEventFilter(&watch);
        QVERIFY(view->Camera().snapToGrid);
        QVERIFY(PressXKey(*frame, XK_s, kXLockMask));
        // Waiting for the "S" to arrive proves that the key has been handled. Without this, the
        // next check could pass merely because nothing had happened yet.
        QTRY_COMPARE(typed, QStringList{"S"});
        QVERIFY(view->Camera().snapToGrid);
        QVERIFY(PressXKey(*frame, XK_s, kXLockMask | kXShiftMask));
        QTRY_VERIFY(!view->Camera().snapToGrid);
        // Shift alone types "S" and must leave snapping off; the plain key after it types "s" and
        // turns snapping on again.
        QVERIFY(PressXKey(*frame, XK_s, kXShiftMask));
        QVERIFY(PressXKey(*frame, XK_s));
        QTRY_VERIFY(view->Camera().snapToGrid);
        // Four keys were pressed but only the two capitals are recorded. The presses of "s" that
        // toggle snapping are taken before they reach the view as key presses.
        QCOMPARE(typed, (QStringList{"S", "S"}));
    }

    void TheEntityListAndTheMessageTellOfTheActiveLevelsCreation() {
        auto* list = frame->findChild<ClistboxEntities*>();
        // A point 15 pixels into the row with index 2, the third one. The same index is expected
        // as the selected row at the end.
        const QPoint treeRow(list->width() / 2, 2 * EntityListState::kRowHeight + 15);
        QVERIFY(frame->OpenLevel("levels/town.kv"));
        CdocMain* town = frame->GetActiveDocument();
        QTest::mouseClick(list, Qt::LeftButton, {}, treeRow);
        QCOMPARE(frame->PaneText(0), QStringLiteral("Creating new Tree"));

        // A level made meanwhile creates nothing: the list and the message say so, and a click on
        // the kind starts it there.
        CdocMain* other = frame->NewLevel();
        QCOMPARE(frame->GetActiveDocument(), other);
        QCOMPARE(frame->PaneText(0), QStringLiteral("Ready"));
        QCOMPARE(list->State().selectedIndex, -1);
        QTest::mouseClick(list, Qt::LeftButton, {}, treeRow);
        QCOMPARE(EditController::Of(*other)->GetMode(), ModeCreate);
        // Ends the creation in the second level only, so that what shows after switching back must
        // come from the town.
        EditController::Of(*other)->EndCreate(true);

        // Back in the first level, its tree is still being created.
        frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());
        QCOMPARE(frame->GetActiveDocument(), town);
        QCOMPARE(EditController::Of(*town)->GetMode(), ModeCreate);
        QCOMPARE(frame->PaneText(0), QStringLiteral("Creating new Tree"));
        QCOMPARE(list->State().selectedIndex, 2);
    }

    void ThePanelsFollowTheActiveLevel() {
        auto* list = frame->findChild<ClistboxEntities*>();
        auto* tree = frame->findChild<CtreeLevelHierarchy*>();
        auto* bar = frame->findChild<CdialogColourTextureBar*>();
        QVERIFY(list != nullptr && tree != nullptr && bar != nullptr);
        QVERIFY(frame->OpenLevel("levels/town.kv"));
        CdocMain* document = frame->GetActiveDocument();
        // The tree must show as many entities as the level has. The check for more than zero keeps
        // two empty counts from passing as a match.
        QCOMPARE(tree->Model().EntityCount(), document->GetEntityCount());
        QVERIFY(tree->Model().EntityCount() > 0);

        // The Road row starts a road; Enter in the bar's scale box does not finish it.
        QTest::mouseClick(list, Qt::LeftButton, {}, {list->width() / 2, 45});
        EditController* controller = EditController::Of(*document);
        QCOMPARE(controller->GetMode(), ModeCreate);
        QCOMPARE(std::string(controller->GetCurrentEntity()->GetClassName()), std::string("Road"));
        // Gives the road points before Enter is pressed, so that the road is not left unfinished
        // merely for having none.
        for (int i = 0; i < 4; ++i) {
            controller->GetCurrentEntity()->InsertPoint({i * 10.0, 0, 0}, -1);
        }
        QTest::keyClick(bar->scaleEdit, Qt::Key_Return);
        QCOMPARE(controller->GetMode(), ModeCreate);

        // A click in the tree selects in the level.
        const QModelIndex second = tree->Model().index(1, 0, tree->Model().RootIndex());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(second).center());
        QCOMPARE(controller->GetMode(), ModeTool);
        QCOMPARE(controller->GetCurrentEntity(), document->GetEntityAt(1));
        QVERIFY(bar->swatch->isEnabled());

        // Without an active level the panels must let go of it: the tree has no valid root and the
        // colour swatch is disabled. The pointer is taken before closing, to tell when the window
        // is really deleted.
        QPointer<CframeChild> child = frame->ActiveChild();
        QVERIFY(frame->OnCommand(CommandFileClose));
        QTRY_VERIFY(child.isNull());
        QVERIFY(!tree->Model().RootIndex().isValid());
        QVERIFY(!bar->swatch->isEnabled());
    }

    void ALevelThatCannotBeReadIsNotOpened() {
        // The failed opening shows a modal message, and OpenLevel does not return until it is
        // closed. The timer is set beforehand and closes it from within the message's event loop.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            QApplication::activeModalWidget()->close();
        });
        QVERIFY(!frame->OpenLevel("levels/no-such-level.kv"));
        QVERIFY(frame->ActiveChild() == nullptr);
    }

private:
    std::unique_ptr<EditorWindow> editor;
    // Borrowed from editor, set in init and valid until cleanup destroys the window.
    CframeMain* frame = nullptr;
};

MARVANE_EDITOR_TEST_MAIN(FrameMainTest)
#include "FrameMainTest.moc"
