#pragma once

#include "ResourceTables.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class CommandRouter;
class MenuStyle;
class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QShortcut;
class QToolBar;

// The actions of every command, made once from the menu, toolbar, shortcut and prompt tables and
// shared by the menu bar, the toolbars, the keyboard shortcuts and the view's popup menu. Every
// trigger goes through the router, which carries the command out only while it is enabled.
class CommandActions : public QObject {
    Q_OBJECT
public:
    // The states are read at the first UpdateStates, once the router's chain can answer.
    CommandActions(QMainWindow& window, const CommandRouter& router);

    // The action of a command id, or null.
    QAction* Action(int id) const;
    // The menus of menu bar 128 or 129, in order.
    const std::vector<QMenu*>& Menus(bool levelOpen) const { return levelOpen ? menus129 : menus128; }
    // Puts menu 129 in the menu bar while a level is open, else menu 128.
    void ShowMenuBar(bool levelOpen);
    bool MenuBarForLevel() const { return showing129; }
    // The toolbar of a resource (128, 130, 132, 134), or null.
    QToolBar* Toolbar(int resource) const;
    // The recent-file entries as the File menus show them; none shows the grayed "Recent File".
    void SetRecentFiles(const std::vector<QString>& menuTexts);

    // The view's popup: with the level window maximised (its window menu then counts as the menu
    // bar's first menu), the Tools items, a separator, Cut, Copy, Paste and Delete, a separator,
    // the Z-Order items; restored, the Z-Order items, the four clipboard items between separators,
    // the Window items. Cut, Copy and Delete name their target when there is one (SelectionTarget):
    // items of the popup's own that carry out the commands, enabled as they are. The road commands
    // listed follow the first group, between separators.
    void FillViewPopup(QMenu& popup, bool levelWindowMaximised, const std::string& target = {},
                       const std::vector<int>& roadCommands = {}) const;

    // Gives a menu the style of the program's menus, in which grayed items show their prompts too.
    void UseMenuStyle(QMenu& menu) const;

    // Reads every command's enabled state and check mark from the router again.
    void UpdateStates();
    // Asks for UpdateStates once control returns to the event loop; many requests make one update.
    void RequestUpdate();

protected:
    // Carries out the keypad's shortcuts, which Qt's shortcut map misses for keys from the X server,
    // and the accelerators matched by the character typed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* MakeAction(int id, const char* text);
    QMenu* MakeMenu(const char* title, const std::vector<MenuItem>& items);
    void MakeToolbars();
    void MakeShortcuts();
    void Trigger(int id);

    QMainWindow& window;
    const CommandRouter& router;
    MenuStyle* menuStyle;
    std::map<int, QAction*> actions;
    std::vector<QMenu*> menus128;
    std::vector<QMenu*> menus129;
    std::map<int, QToolBar*> toolbars;
    std::vector<QShortcut*> shortcuts;
    // Per File menu: the grayed "Recent File" item and the entries standing in its place.
    std::vector<QAction*> recentPlaceholders;
    std::vector<QAction*> recentEntries;
    bool showing129 = false;
    bool updatePending = false;
};
