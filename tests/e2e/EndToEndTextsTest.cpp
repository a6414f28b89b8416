#include "RunningEditor.h"

#include "CdialogAbout.h"
#include "CdialogHelp.h"
#include "CommandIds.h"
#include "CtreeLevelHierarchy.h"
#include "FrameworkCommands.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTextBrowser>

namespace {

const QStringList kFile129{"&New\tCtrl+N",
                           "&Open...\tCtrl+O",
                           "&Close",
                           "&Save\tCtrl+S",
                           "Save &As...",
                           "Re&load",
                           "-",
                           "&Print...\tCtrl+P",
                           "Print Pre&view",
                           "P&rint Setup...",
                           "-",
                           "Recent File",
                           "-",
                           "E&xit"};
const QStringList kEdit{
    "&Undo\tCtrl+Z",      "&Redo\tCtrl+Y", "-", "Cu&t\tCtrl+X",        "&Copy\tCtrl+C",
    "&Paste\tCtrl+V",     "Delete\tDel",   "-", "Select &All\tCtrl+A", "Select &None\tCtrl+Shift+A",
    "&Duplicate\tCtrl+D", "&Join Roads"};
const QStringList kView129{"&Toolbar",
                           "&Status Bar",
                           "History",
                           "&Issues",
                           "&Properties",
                           "-",
                           "Snap to grid\tS",
                           "Snap to &Entities",
                           "Increase grid resolution\tNum+",
                           "Decrease grid resolution\tNum-",
                           "Specify grid resolution",
                           "-",
                           "Zoom &In\tCtrl++",
                           "Zoom &Out\tCtrl+-",
                           "&Actual Size\tCtrl+0",
                           "&Fit Level\tHome",
                           "Fit &Selection\tF",
                           "-",
                           "Pick &Inside Outlines"};
const QStringList kTools{"Select\tE",           "Translate\tT",    "Rotate\tR",  "Scale\tC",
                         "Move pivot point\tM", "Change width\tW", "Reshape\tH", "Edit &Curve\tB",
                         "Texture scale\tX",    "Pivot",           "-",          "Flip vertical",
                         "Flip horizontal"};
const QStringList kOrder{"Move to top", "Move up", "Move down", "Move to bottom"};
const QStringList kWindow{"&New Window", "&Cascade", "&Tile", "&Arrange Icons", "S&plit"};
const QStringList kHelp129{"Show Help\tF1", "-", "&About Marvane..."};
// The File menu once no level is open: Close, the Save items, Print and Print Preview are gone,
// while New, Open, Print Setup and Exit stay.
const QStringList kFile128{
    "&New\tCtrl+N", "&Open...\tCtrl+O", "-", "P&rint Setup...", "-", "Recent File", "-", "E&xit"};

// The menu bar's menus with their items, as "Title: item|item|...".
QStringList MenuBarTexts(const RunningEditor& editor) {
    QStringList menus;
    for (QAction* top : editor.Frame().menuBar()->actions()) {
        // Only actions that carry a menu count. The Z-Order menu, for example, gives "Z-Order:
        // Move to top|Move up|Move down|Move to bottom".
        if (top->menu() != nullptr) {
            menus << top->text() + ": " + ItemTexts(*top->menu()).join('|');
        }
    }
    return menus;
}

// Must join title and items just as MenuBarTexts does, or equal menus would compare as different.
QString Entry(const QString& title, const QStringList& items) {
    return title + ": " + items.join('|');
}

} // namespace

class EndToEndTextsTest : public QObject {
    Q_OBJECT

private:
    // Refreshes the command states before reading the action, so the answer fits the present
    // selection and document. An id that has no action gives false.
    static bool Enabled(const RunningEditor& editor, int id) {
        editor.Frame().UpdateCommandStates();
        const QAction* action = editor.Frame().CommandAction(id);
        return action != nullptr && action->isEnabled();
    }
    // Selects an entity of the active level as a user does, with a click on its row in the tree.
    static void SelectInTree(const RunningEditor& editor, const Entity* entity) {
        // visualRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the tree itself. The entity's row has to be visible, since a hidden one has no valid
        // rectangle. Callers then wait until the controller reports the entity as current.
        CtreeLevelHierarchy* tree = editor.Frame().HierarchyTree();
        const QModelIndex item = tree->Model().IndexOf(entity);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
    }

private slots:
    void initTestCase() {
        // Recent files of earlier runs would stand in place of the grayed "Recent File".
        QSettings(QStringLiteral("Zarnik"), QStringLiteral("Marvane")).clear();
    }

    void theMenusCarryEveryItemWithItsAccessKeyAndShortcut() {
        // Started without arguments, the editor already has an empty level open, so the longer
        // menu lists apply first.
        RunningEditor editor;
        QVERIFY(editor.started);
        QCOMPARE(MenuBarTexts(editor),
                 (QStringList{Entry("&File", kFile129), Entry("&Edit", kEdit), Entry("&View", kView129),
                              Entry("Tools", kTools), Entry("Z-Order", kOrder), Entry("&Window", kWindow),
                              Entry("&Help", kHelp129)}));
        for (QAction* item : editor.Menu(QStringLiteral("&File"))->actions()) {
            if (item->text() == QLatin1String("Recent File")) {
                QVERIFY(!item->isEnabled());
            }
        }

        // No ModalScript stands by here, so the untouched level has to close without a question.
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&File"), QStringLiteral("&Close")));
        QTRY_VERIFY(editor.Frame().Framework().Documents().empty());
        // Polled, because the menu bar may change only after the document list is empty. Edit,
        // Tools, Z-Order and Window must have vanished, View is down to two items and Help to one.
        QTRY_COMPARE(MenuBarTexts(editor),
                     (QStringList{Entry("&File", kFile128), Entry("&View", {"&Toolbar", "&Status Bar"}),
                                  Entry("&Help", {"&About Marvane..."})}));
        QCOMPARE(editor.Frame().windowTitle(), QStringLiteral("Marvane"));
    }

    void commandsFollowTheirEnablingRulesAlsoFromTheKeyboard() {
        RunningEditor editor;
        QVERIFY(editor.started);
        // An empty level: no tool, no flip, nothing to copy or paste, and never Undo or Split.
        for (int id : std::initializer_list<int>{
                 CommandSelect,       CommandTranslate,      CommandRotate,    CommandScale,
                 CommandMovePivot,    CommandChangeWidth,    CommandReshape,   CommandTextureScale,
                 CommandFlipVertical, CommandFlipHorizontal, CommandMoveToTop, CommandMoveUp,
                 CommandMoveDown,     CommandMoveToBottom,   CommandCopy,      CommandCut,
                 CommandPaste,        CommandDelete,         CommandUndo,      int(CommandWindowSplit),
                 CommandEditCurve,    CommandJoinRoads}) {
            QVERIFY2(!Enabled(editor, id), qPrintable(QString::number(id)));
        }
        for (int id :
             {int(CommandFileNew), int(CommandFileOpen), int(CommandFileClose), int(CommandFileSave),
              int(CommandFileSaveAs), int(CommandFilePrint), int(CommandAppAbout), int(CommandShowHelp),
              int(CommandWindowNew), int(CommandWindowCascade), int(CommandWindowTile)}) {
            QVERIFY2(Enabled(editor, id), qPrintable(QString::number(id)));
        }
        QVERIFY(!editor.Frame().CommandAction(CommandSelect)->isChecked());
        // Ctrl+Z does nothing; Ctrl+V with nothing copied neither.
        editor.Key(Qt::Key_Z, Qt::ControlModifier);
        editor.Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.Document()->GetEntityCount(), 0);
        QVERIFY(!editor.Document()->IsModified());

        // A level with entities and nothing selected: the tools and flips, Select marked.
        QVERIFY(editor.Frame().OpenLevel("levels/town.kv"));
        CdocMain* town = editor.Document();
        QVERIFY(Enabled(editor, CommandRotate));
        QVERIFY(Enabled(editor, CommandFlipVertical));
        QVERIFY(editor.Frame().CommandAction(CommandSelect)->isChecked());
        for (int id : {CommandMoveToTop, CommandMoveUp, CommandMoveDown, CommandMoveToBottom, CommandCopy,
                       CommandCut, CommandDelete}) {
            QVERIFY2(!Enabled(editor, id), qPrintable(QString::number(id)));
        }
        // Delete from the keyboard is not carried out without a selection.
        editor.Key(Qt::Key_Delete);
        QCOMPARE(town->GetEntityCount(), 12);

        // The top entity selected: it can go down, not up.
        SelectInTree(editor, town->GetEntityAt(0));
        QTRY_COMPARE(editor.Controller()->GetCurrentEntity(), town->GetEntityAt(0));
        QVERIFY(!Enabled(editor, CommandMoveToTop));
        QVERIFY(!Enabled(editor, CommandMoveUp));
        QVERIFY(Enabled(editor, CommandMoveDown));
        QVERIFY(Enabled(editor, CommandMoveToBottom));
        QVERIFY(Enabled(editor, CommandCopy));
        QVERIFY(Enabled(editor, CommandDelete));
        editor.Key(Qt::Key_Delete);
        QCOMPARE(town->GetEntityCount(), 11);
        QVERIFY(!Enabled(editor, CommandDelete));
        QVERIFY(editor.Frame().CommandAction(CommandSelect)->isChecked());
    }

    void theStatusBarShowsTheCommandPrompts() {
        RunningEditor editor({"levels/town.kv"});
        QVERIFY(editor.started);
        QCOMPARE(editor.Frame().PaneText(0), QStringLiteral("Ready"));
        // The search goes through nested children too, so a label placed deeper inside the status
        // bar also counts towards the eight.
        QCOMPARE(editor.Frame().statusBar()->findChildren<QLabel*>().size(), 8);

        QMenu* tools = editor.OpenMenu(QStringLiteral("Tools"));
        QVERIFY(tools != nullptr);
        const struct {
            const char* item;
            const char* prompt;
        } menuPrompts[] = {{"Rotate\tR", "Rotate an entity"},
                           {"Move pivot point\tM", "Move an entity's pivot point"},
                           {"Texture scale\tX", "Scale an entity's texture"},
                           {"Flip vertical", "Flip vertical"}};
        // Items are matched by their whole text, shortcut included. If none matches, the mouse
        // does not move, the pane keeps the former prompt and the comparison below runs into its
        // timeout.
        for (const auto& test : menuPrompts) {
            for (QAction* item : tools->actions()) {
                if (item->text() == QLatin1String(test.item)) {
                    QTest::mouseMove(tools, tools->actionGeometry(item).center());
                }
            }
            QTRY_COMPARE(editor.Frame().PaneText(0), QString::fromUtf8(test.prompt));
        }
        // An open popup takes the mouse input in Qt, so the menu has to go before the toolbar
        // buttons are hovered.
        tools->close();

        const struct {
            int toolbar;
            int id;
            const char* prompt;
        } buttonPrompts[] = {{128, CommandCopy, "Copy the selection and put it on the Clipboard"},
                             {130, CommandScale, "Scale an entity"},
                             {132, CommandSpecifyGrid, "Specify grid resolution"},
                             {134, CommandMoveUp, "Move up"}};
        for (const auto& test : buttonPrompts) {
            // Null when the toolbar lacks the command, so this also checks that each command sits
            // on the toolbar listed with it.
            QWidget* button = editor.ToolbarButton(test.toolbar, test.id);
            QVERIFY(button != nullptr);
            QTest::mouseMove(button, button->rect().center());
            QTRY_COMPARE(editor.Frame().PaneText(0), QString::fromUtf8(test.prompt));
        }
        // Off the buttons, the message comes back.
        QTest::mouseMove(editor.Frame().statusBar(), editor.Frame().statusBar()->rect().center());
        QTRY_COMPARE(editor.Frame().PaneText(0), QStringLiteral("Ready"));
    }

    void aboutShowsTheProgramAndItsOkCloses() {
        RunningEditor editor;
        QVERIFY(editor.started);
        // The same dialog is opened first from the menu, then from the toolbar, with fresh strings
        // and a fresh script each time.
        for (const bool fromToolbar : {false, true}) {
            QString caption;
            QStringList labels;
            QString ok;
            // A failing QVERIFY in here leaves only the step, not the test. The step therefore
            // copies the texts out, and they are compared after the dialog has closed.
            ModalScript about({[&](QWidget& dialog) {
                QVERIFY(qobject_cast<CdialogAbout*>(&dialog) != nullptr);
                caption = dialog.windowTitle();
                for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                    labels << label->text();
                }
                // The cast is valid because the check at the top of the step has already returned
                // for any other dialog type.
                QPushButton* button = static_cast<CdialogAbout&>(dialog).OkButton();
                ok = button->text();
                QVERIFY(button->isDefault());
                // Comes last in the step, since it closes the dialog and lets the click that
                // opened it return.
                QTest::mouseClick(button, Qt::LeftButton);
            }});
            if (fromToolbar) {
                QTest::mouseClick(editor.ToolbarButton(128, CommandAppAbout), Qt::LeftButton);
            } else {
                QVERIFY(editor.ChooseMenuItem(QStringLiteral("&Help"), QStringLiteral("&About Marvane...")));
            }
            // Checked without waiting: by the time the opening click returns, the dialog must have
            // come up and been handed to the step.
            QVERIFY(about.Done());
            QCOMPARE(caption, QStringLiteral("About Marvane"));
            QVERIFY2(labels.contains(QStringLiteral("Marvane Version 1.0")), qPrintable(labels.join('|')));
            QCOMPARE(ok, QStringLiteral("OK"));
        }
    }

    void helpShowsTheTutorialFromF1AndTheMenu() {
        RunningEditor editor;
        QVERIFY(editor.started);
        // Two passes cover both ways in and both ways out: F1 with the Close button, then the menu
        // item with the close box.
        for (const bool fromKey : {true, false}) {
            QString caption;
            QString page;
            ModalScript help({[&](QWidget& dialog) {
                auto* window = qobject_cast<CdialogHelp*>(&dialog);
                QVERIFY(window != nullptr);
                caption = dialog.windowTitle();
                // Plain text drops the markup, so the checks below depend on the wording and not
                // on the formatting.
                page = window->Page()->toPlainText();
                QCOMPARE(window->CloseButton()->text(), QStringLiteral("Close"));
                if (fromKey) {
                    QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
                } else {
                    // The window's close box.
                    dialog.close();
                }
            }});
            if (fromKey) {
                editor.Key(Qt::Key_F1);
            } else {
                // The item's text includes the tab and shortcut, because ChooseMenuItem compares
                // the whole text.
                QVERIFY(editor.ChooseMenuItem(QStringLiteral("&Help"), QStringLiteral("Show Help\tF1")));
            }
            QVERIFY(help.Done());
            QCOMPARE(caption, QStringLiteral("Help"));
            QVERIFY2(page.startsWith(QStringLiteral("A short tutorial")), qPrintable(page));
            QVERIFY(page.contains(QStringLiteral("The middle mouse button pans the scene.")));
            QVERIFY(page.contains(QStringLiteral("S toggles grid snapping.")));
        }
    }

    void theViewMenuShowsAndHidesTheToolbarAndStatusBar() {
        RunningEditor editor;
        QVERIFY(editor.started);
        QToolBar* main = editor.Frame().Commands().Toolbar(128);
        // The marks as the opened menu shows them.
        const auto marked = [&editor](int id) {
            // Closes the menu again before returning, so that the next ChooseMenuItem starts from
            // a closed one. The result is also false if the menu did not open.
            QMenu* view = editor.OpenMenu(QStringLiteral("&View"));
            const bool checked = view != nullptr && editor.Frame().CommandAction(id)->isChecked();
            if (view != nullptr) {
                view->close();
            }
            return checked;
        };
        QVERIFY(main->isVisible());
        QVERIFY(marked(CommandViewToolbar));
        QVERIFY(marked(CommandViewStatusBar));
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&View"), QStringLiteral("&Toolbar")));
        QTRY_VERIFY(!main->isVisible());
        QVERIFY(!marked(CommandViewToolbar));
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&View"), QStringLiteral("&Status Bar")));
        QTRY_VERIFY(!editor.Frame().statusBar()->isVisible());
        // Choosing the same items a second time toggles both bars back, so the final check expects
        // them visible together.
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&View"), QStringLiteral("&Toolbar")));
        QVERIFY(editor.ChooseMenuItem(QStringLiteral("&View"), QStringLiteral("&Status Bar")));
        QTRY_VERIFY(main->isVisible() && editor.Frame().statusBar()->isVisible());
    }
};

// The surface format is set before the QApplication exists, the order Qt asks for with a default
// format, and the application must exist before a slot creates widgets. The exit code is 0 only if
// no test failed.
int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    EndToEndTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndTextsTest.moc"
