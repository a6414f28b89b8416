#include "CommandActions.h"

#include "CommandIds.h"
#include "CommandRouter.h"
#include "FrameworkCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>

#include <map>

namespace {

// A command without an entry in states gives nullopt, which tells the router that this link does
// not handle it. An entry holds enabled first and checked second, so {true, false} is a command
// that runs and has no mark.
class FakeTarget : public CommandTarget {
public:
    std::optional<CommandState> QueryCommand(int id) override {
        const auto it = states.find(id);
        return it == states.end() ? std::nullopt : std::optional<CommandState>(it->second);
    }
    // Records the id and leaves states alone, so running a command never changes its own mark
    // here.
    void OnCommand(int id) override { ran.push_back(id); }

    std::map<int, CommandState> states;
    std::vector<int> ran;
};

// Writes separators as "-", so one list comparison checks the order of the items and their
// grouping too. Hidden actions are included; a test that cares must filter them itself.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

} // namespace

class CommandActionsTest : public QObject {
    Q_OBJECT
private slots:
    void menusFollowTheTablesAndSwitchWithTheLevel();
    void popupTakesTheToolsOrTheWindowItems();
    void shortcutsAndButtonsRunOnlyEnabledCommands();
    void recentFilesTakeTheGrayedItemsPlace();
};

void CommandActionsTest::menusFollowTheTablesAndSwitchWithTheLevel() {
    QMainWindow window;
    FakeTarget target;
    const CommandRouter router([&] { return std::vector<CommandTarget*>{&target}; });
    CommandActions commands(window, router);
    commands.UpdateStates();
    QCOMPARE(Texts(window.menuBar()->actions()), (QStringList{"&File", "&View", "&Help"}));
    commands.ShowMenuBar(true);
    QCOMPARE(Texts(window.menuBar()->actions()),
             (QStringList{"&File", "&Edit", "&View", "Tools", "Z-Order", "&Window", "&Help"}));
    QCOMPARE(Texts(commands.Menus(true)[1]->actions()),
             (QStringList{"&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                          "&Paste\tCtrl+V", "Delete\tDel", "-", "Select &All\tCtrl+A",
                          "Select &None\tCtrl+Shift+A", "&Duplicate\tCtrl+D", "&Join Roads"}));
    QCOMPARE(Texts(commands.Menus(true)[6]->actions()),
             (QStringList{"Show Help\tF1", "-", "&About Marvane..."}));
    // One action per command, shared by the menus of both bars and the toolbars.
    QCOMPARE(commands.Menus(false)[0]->actions()[0], commands.Menus(true)[0]->actions()[0]);
    QCOMPARE(commands.Toolbar(128)->actions()[1], commands.Action(CommandFileNew));
    QCOMPARE(commands.Action(CommandCopy)->statusTip(),
             QStringLiteral("Copy the selection and put it on the Clipboard"));
    QCOMPARE(commands.Action(CommandCopy)->toolTip(), QStringLiteral("Copy"));
    QCOMPARE(commands.Action(CommandRotate)->statusTip(), QStringLiteral("Rotate an entity"));
    // The tools are marked as radio items.
    QVERIFY(commands.Action(CommandRotate)->actionGroup() != nullptr);
    QVERIFY(commands.Action(CommandRotate)->actionGroup()->isExclusive());
    QCOMPARE(commands.Action(CommandRotate)->actionGroup(), commands.Action(CommandSelect)->actionGroup());
    QVERIFY(commands.Action(CommandSnapToGrid)->actionGroup() == nullptr);
    // No handler: disabled, as Undo always is.
    QVERIFY(!commands.Action(CommandUndo)->isEnabled());

    QStringList captions;
    for (int resource : {128, 130, 134, 132}) {
        QToolBar* bar = commands.Toolbar(resource);
        captions << bar->windowTitle();
        // After the band's caption, the buttons with their images.
        for (QAction* action : bar->actions().mid(1)) {
            QVERIFY(action->isSeparator() || !action->icon().isNull());
        }
    }
    QCOMPARE(captions, (QStringList{"Main", "Tools", "Z-Order", "View control"}));
    QCOMPARE(window.toolBarArea(commands.Toolbar(132)), Qt::BottomToolBarArea);
    QCOMPARE(commands.Toolbar(130)->iconSize(), QSize(15, 16));
    QCOMPARE(commands.Toolbar(128)->actions().size(), 15);
}

void CommandActionsTest::popupTakesTheToolsOrTheWindowItems() {
    QMainWindow window;
    FakeTarget target;
    const CommandRouter router([&] { return std::vector<CommandTarget*>{&target}; });
    CommandActions commands(window, router);
    commands.UpdateStates();
    QMenu maximised;
    commands.FillViewPopup(maximised, true);
    QCOMPARE(Texts(maximised.actions()), (QStringList{"Select\tE",
                                                      "Translate\tT",
                                                      "Rotate\tR",
                                                      "Scale\tC",
                                                      "Move pivot point\tM",
                                                      "Change width\tW",
                                                      "Reshape\tH",
                                                      "Edit &Curve\tB",
                                                      "Texture scale\tX",
                                                      "Pivot",
                                                      "-",
                                                      "Flip vertical",
                                                      "Flip horizontal",
                                                      "-",
                                                      "Cu&t\tCtrl+X",
                                                      "&Copy\tCtrl+C",
                                                      "&Paste\tCtrl+V",
                                                      "Delete\tDel",
                                                      "-",
                                                      "Move to top",
                                                      "Move up",
                                                      "Move down",
                                                      "Move to bottom"}));
    QCOMPARE(maximised.actions()[2], commands.Action(CommandRotate));
    QMenu restored;
    commands.FillViewPopup(restored, false);
    QCOMPARE(Texts(restored.actions()),
             (QStringList{"Move to top", "Move up", "Move down", "Move to bottom", "-", "Cu&t\tCtrl+X",
                          "&Copy\tCtrl+C", "&Paste\tCtrl+V", "Delete\tDel", "-", "&New Window", "&Cascade",
                          "&Tile", "&Arrange Icons", "S&plit"}));
}

void CommandActionsTest::shortcutsAndButtonsRunOnlyEnabledCommands() {
    QMainWindow window;
    FakeTarget target;
    // The states must be in place before UpdateStates below, or the actions would still be
    // disabled when the keys are pressed.
    target.states[CommandSnapToGrid] = {true, true};
    target.states[CommandDelete] = {false, false};
    target.states[CommandIncreaseGrid] = {true, false};
    target.states[CommandEnter] = {true, false};
    target.states[CommandRotate] = {true, false};
    target.states[CommandFileSave] = {true, false};
    const CommandRouter router([&] { return std::vector<CommandTarget*>{&target}; });
    CommandActions commands(window, router);
    commands.UpdateStates();
    commands.ShowMenuBar(true);
    window.show();
    // Shortcuts of a window fire while that window is active, so the test waits until it is shown
    // and active before it sends keys.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(commands.Action(CommandSnapToGrid)->isChecked());

    // Eight presses give five commands. Ctrl+S saves; of S and Shift+S just one counts, and of the
    // two plus keys likewise; Delete is disabled and leaves no trace; both Enter keys run
    // CommandEnter, which is why it is listed twice.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&window, 's');
    QTest::keyClick(&window, 'S', Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Delete);
    QTest::keyClick(&window, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(&window, Qt::Key_Plus);
    QTest::keyClick(&window, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&window, Qt::Key_Return);
    QCOMPARE(target.ran, (std::vector<int>{CommandFileSave, CommandSnapToGrid, CommandIncreaseGrid,
                                           CommandEnter, CommandEnter}));

    // A click on a tool button: the router decides the mark, not the button's own toggling.
    target.ran.clear();
    QToolBar* tools = commands.Toolbar(130);
    // The mouse event has to go to a widget, and this is the button the toolbar made for the
    // shared action.
    QWidget* rotate = tools->widgetForAction(commands.Action(CommandRotate));
    QTest::mouseClick(rotate, Qt::LeftButton);
    QCOMPARE(target.ran, std::vector<int>{CommandRotate});
    // Rotate's entry in states still has checked false, so the mark must be off again after the
    // click.
    QVERIFY(!commands.Action(CommandRotate)->isChecked());
    target.states[CommandRotate] = {false, false};
    commands.RequestUpdate();
    // The update may come after RequestUpdate has returned, so this runs the event loop and tries
    // again until the action is disabled or the time is up.
    QTRY_VERIFY(!commands.Action(CommandRotate)->isEnabled());
    QTest::mouseClick(rotate, Qt::LeftButton);
    // Still the one run from the first click: the click on the disabled button added nothing.
    QCOMPARE(target.ran.size(), std::size_t(1));
}

void CommandActionsTest::recentFilesTakeTheGrayedItemsPlace() {
    QMainWindow window;
    FakeTarget target;
    // Recent files use consecutive ids, CommandRecentFile1 plus the index of the entry. Two are
    // enabled here for the two files set below.
    target.states[CommandRecentFile1] = {true, false};
    target.states[CommandRecentFile1 + 1] = {true, false};
    const CommandRouter router([&] { return std::vector<CommandTarget*>{&target}; });
    CommandActions commands(window, router);
    commands.UpdateStates();
    QMenu* file = commands.Menus(false)[0];
    // Index 5 comes after New, Open, a separator, Print Setup and another separator.
    QCOMPARE(Texts(file->actions())[5], QStringLiteral("Recent File"));
    QVERIFY(!file->actions()[5]->isEnabled());
    // Grayed, it still has the prompt of the first entry's command.
    QCOMPARE(file->actions()[5]->statusTip(), QStringLiteral("Open this document"));
    commands.SetRecentFiles({QStringLiteral("&1 town.kv"), QStringLiteral("&2 /x/a.kv")});
    commands.UpdateStates();
    QStringList visible;
    // The menu's list also holds actions that are hidden, so the visible ones are picked out
    // before comparing.
    for (QAction* action : file->actions()) {
        if (action->isVisible()) {
            visible << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
    }
    QCOMPARE(visible, (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "-", "P&rint Setup...", "-",
                                   "&1 town.kv", "&2 /x/a.kv", "-", "E&xit"}));
    // The first file is at index 5, so index 6 is the second one and must run CommandRecentFile1 +
    // 1.
    file->actions()[6]->trigger();
    QCOMPARE(target.ran, std::vector<int>{CommandRecentFile1 + 1});
    commands.SetRecentFiles({});
    QVERIFY(file->actions()[5]->isVisible());
    // An empty list brings the grayed item back at index 5. With the separator and Exit after it
    // that makes 8, so no action of the two files is left behind.
    QCOMPARE(file->actions().size(), 8);
}

// Makes the application object the widgets need and runs the private slots as tests. The moc file
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(CommandActionsTest)
#include "CommandActionsTest.moc"
