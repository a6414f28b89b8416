#include "CommandActions.h"

#include "CommandIds.h"
#include "CommandRouter.h"
#include "CommandStates.h"
#include "FrameworkCommands.h"
#include "MenuStyle.h"
#include "RebarBand.h"
#include "ResourceTables.h"
#include "ToolbarImages.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>

namespace {

bool IsCheckable(int id) {
    if (IsToolCommand(id)) {
        return true;
    }
    switch (id) {
    case CommandSnapToGrid:
    case CommandViewToolbar:
    case CommandViewStatusBar:
    case CommandViewHistory:
    case CommandViewIssues:
    case CommandViewProperties:
    case CommandPivotSelectionCentre:
    case CommandPivotEachOwn:
    case CommandPickInside:
    case CommandSnapToEntities:
        return true;
    default:
        return false;
    }
}

} // namespace

CommandActions::CommandActions(QMainWindow& window_, const CommandRouter& router_)
    : QObject(&window_), window(window_), router(router_), menuStyle(new MenuStyle) {
    menuStyle->setParent(this);
    for (const Menu& menu : MenuBar128()) {
        menus128.push_back(MakeMenu(menu.title, menu.items));
    }
    for (const Menu& menu : MenuBar129()) {
        menus129.push_back(MakeMenu(menu.title, menu.items));
    }
    MakeToolbars();
    for (const MenuItem& item : RoadPopupItems()) {
        MakeAction(item.id, item.text);
    }
    MakeShortcuts();
    qApp->installEventFilter(this);
    // The tools carry a radio mark; with no level, or an empty one, none is marked.
    auto* tools = new QActionGroup(this);
    tools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int id : kToolCommands) {
        tools->addAction(Action(id));
    }
    auto* pivots = new QActionGroup(this);
    pivots->addAction(Action(CommandPivotSelectionCentre));
    pivots->addAction(Action(CommandPivotEachOwn));
    ShowMenuBar(false);
}

QAction* CommandActions::Action(int id) const {
    const auto it = actions.find(id);
    return it == actions.end() ? nullptr : it->second;
}

QAction* CommandActions::MakeAction(int id, const char* text) {
    if (QAction* existing = Action(id)) {
        return existing;
    }
    auto* action = new QAction(QString::fromUtf8(text), &window);
    action->setData(id);
    action->setCheckable(IsCheckable(id));
    action->setIconVisibleInMenu(false);
    const QString prompt = QString::fromStdString(CommandPrompt(id));
    const QString shortName = QString::fromStdString(CommandShortName(id));
    action->setStatusTip(prompt);
    action->setToolTip(shortName.isEmpty() ? prompt : shortName);
    // Checkable actions flip their own mark when triggered; the router's state puts it right again.
    connect(action, &QAction::triggered, this, [this, id] { Trigger(id); });
    actions[id] = action;
    return action;
}

QMenu* CommandActions::MakeMenu(const char* title, const std::vector<MenuItem>& items) {
    auto* menu = new QMenu(QString::fromUtf8(title), &window);
    UseMenuStyle(*menu);
    for (const MenuItem& item : items) {
        if (item.submenu != nullptr) {
            menu->addMenu(MakeMenu(item.text, *item.submenu));
        } else if (item.id == 0) {
            menu->addSeparator();
        } else if (item.id == CommandRecentFile1) {
            // The grayed stand-in for an empty list; the entries themselves are made as files come.
            QAction* placeholder = menu->addAction(QString::fromUtf8(item.text));
            placeholder->setEnabled(false);
            placeholder->setStatusTip(QString::fromStdString(CommandPrompt(item.id)));
            recentPlaceholders.push_back(placeholder);
        } else {
            menu->addAction(MakeAction(item.id, item.text));
        }
    }
    // The states are read again whenever a menu opens, as the popup's are.
    connect(menu, &QMenu::aboutToShow, this, &CommandActions::UpdateStates);
    return menu;
}

void CommandActions::MakeToolbars() {
    for (const ::Toolbar& table : Toolbars()) {
        QToolBar* bar = AddRebarBand(window, QString::fromUtf8(table.caption),
                                     table.band == Band::Top ? Qt::TopToolBarArea : Qt::BottomToolBarArea);
        bar->setIconSize(QSize(table.buttonWidth, table.buttonHeight));
        const QList<QPixmap> images = ToolbarButtonImages(table.resource);
        // Counts buttons, not table entries, since separators take no image: with buttons 7, 0, 8
        // the last one gets images[1].
        int image = 0;
        for (int id : table.buttons) {
            if (id == 0) {
                bar->addSeparator();
                continue;
            }
            QAction* action = MakeAction(id, MenuItemText(id));
            if (image < images.size()) {
                action->setIcon(QIcon(images[image]));
            }
            ++image;
            bar->addAction(action);
        }
        toolbars[table.resource] = bar;
    }
}

void CommandActions::MakeShortcuts() {
    for (const Accelerator& accelerator : Accelerators()) {
        // Entries matched by character are left to eventFilter, which compares the text a press
        // produces.
        if (accelerator.typed) {
            continue;
        }
        auto* shortcut = new QShortcut(
            QKeySequence(QKeyCombination(accelerator.modifiers, static_cast<Qt::Key>(accelerator.key))),
            &window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        const int id = accelerator.command;
        connect(shortcut, &QShortcut::activated, this, [this, id] { Trigger(id); });
        shortcuts.push_back(shortcut);
    }
}

bool CommandActions::eventFilter(QObject* watched, QEvent* event) {
    // On xcb a keypad key arrives with the keypad modifier, but the shortcut map matches only the
    // key without it, so a keypad shortcut never fires and its press reaches the focus widget. The
    // press is taken here instead, unless the widget claims the key as Qt would have asked it.
    // Typed accelerators are taken here too, by the character the press types.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    // The filter sees the whole application's events, so presses in dialogs must pass through
    // untouched.
    if (widget->window() != &window) {
        return false;
    }
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    for (const Accelerator& accelerator : Accelerators()) {
        // For typed entries the table's character is lowered but the typed text is not: 'A'
        // matches the text "a" and not "A". For keypad entries the modifiers must be equal, so the
        // table has to include KeypadModifier itself.
        const bool matches =
            accelerator.typed
                ? plain && key->text() == QString(QChar(accelerator.key)).toLower()
                : keypad && accelerator.key == key->key() && accelerator.modifiers == key->modifiers();
        if (!matches) {
            continue;
        }
        QKeyEvent claim(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->text(),
                        key->isAutoRepeat(), static_cast<ushort>(key->count()));
        // An event starts out accepted, so without this each widget would seem to claim the key.
        claim.ignore();
        QCoreApplication::sendEvent(widget, &claim);
        if (claim.isAccepted()) {
            return false;
        }
        Trigger(accelerator.command);
        // The press is used up even when the router refuses the command, so the widget does not
        // receive it as well.
        return true;
    }
    return false;
}

void CommandActions::Trigger(int id) {
    router.Execute(id);
    UpdateStates();
}

void CommandActions::ShowMenuBar(bool levelOpen) {
    showing129 = levelOpen;
    QMenuBar* bar = window.menuBar();
    // Clearing takes the menus out of the bar without deleting them; they belong to the window, so
    // the other set is still there for the next switch.
    bar->clear();
    for (QMenu* menu : Menus(levelOpen)) {
        bar->addMenu(menu);
    }
}

QToolBar* CommandActions::Toolbar(int resource) const {
    const auto it = toolbars.find(resource);
    return it == toolbars.end() ? nullptr : it->second;
}

void CommandActions::SetRecentFiles(const std::vector<QString>& menuTexts) {
    for (QAction* entry : recentEntries) {
        delete entry;
    }
    recentEntries.clear();
    // Each placeholder's menu gets entries of its own: two placeholders and three names make six
    // actions.
    for (QAction* placeholder : recentPlaceholders) {
        placeholder->setVisible(menuTexts.empty());
        auto* menu = qobject_cast<QMenu*>(placeholder->parent());
        for (int i = 0; i < static_cast<int>(menuTexts.size()) && i < kRecentFileCount; ++i) {
            const int id = CommandRecentFile1 + i;
            auto* entry = new QAction(menuTexts[i], menu);
            entry->setData(id);
            entry->setStatusTip(QString::fromStdString(CommandPrompt(id)));
            connect(entry, &QAction::triggered, this, [this, id] { Trigger(id); });
            // Inserting before the placeholder keeps the order of the names: first, second, then
            // the hidden placeholder.
            menu->insertAction(placeholder, entry);
            recentEntries.push_back(entry);
        }
    }
}

void CommandActions::FillViewPopup(QMenu& popup, bool levelWindowMaximised, const std::string& target,
                                   const std::vector<int>& roadCommands) const {
    // Positions 4 and 5 of the menu bar, counting a maximised level window's own window menu as the
    // first; Qt gives that window no menu of its own, so it counts here as one more.
    const int first = levelWindowMaximised ? 3 : 4;
    for (int position : {first, first + 1}) {
        for (QAction* item : menus129.at(position)->actions()) {
            if (item->isSeparator() || item->text().isEmpty()) {
                popup.addSeparator();
            } else {
                popup.addAction(item);
            }
        }
        if (position == first && !roadCommands.empty()) {
            popup.addSeparator();
            for (int id : roadCommands) {
                popup.addAction(Action(id));
            }
        }
        if (position == first) {
            // The Edit menu's commands on the selection, with its enabling rules.
            popup.addSeparator();
            for (int id : {CommandCut, CommandCopy, CommandPaste, CommandDelete}) {
                QAction* command = Action(id);
                if (id == CommandPaste || target.empty()) {
                    popup.addAction(command);
                    continue;
                }
                QAction* named = popup.addAction(
                    QString::fromStdString(NameTarget(command->text().toStdString(), target)));
                named->setEnabled(command->isEnabled());
                named->setStatusTip(command->statusTip());
                connect(named, &QAction::triggered, command, &QAction::trigger);
            }
            popup.addSeparator();
        }
    }
}

void CommandActions::UseMenuStyle(QMenu& menu) const {
    menu.setStyle(menuStyle);
}

void CommandActions::UpdateStates() {
    // Cleared first, so a timer still queued by RequestUpdate finds nothing left to do.
    updatePending = false;
    for (const auto& [id, action] : actions) {
        const CommandState state = router.State(id);
        action->setEnabled(state.enabled);
        // An empty text means the target has no wording of its own, and the action keeps what it
        // shows now.
        if (!state.text.empty()) {
            action->setText(QString::fromStdString(state.text));
        }
        if (action->isCheckable()) {
            // setChecked emits toggled but not triggered, so restoring a mark does not run the
            // command again.
            action->setChecked(state.checked);
        }
    }
    for (QAction* entry : recentEntries) {
        entry->setEnabled(router.State(entry->data().toInt()).enabled);
    }
}

void CommandActions::RequestUpdate() {
    if (updatePending) {
        return;
    }
    updatePending = true;
    // With this as context, Qt drops the call if the object is destroyed before the timer fires.
    QTimer::singleShot(0, this, [this] {
        if (updatePending) {
            UpdateStates();
        }
    });
}
