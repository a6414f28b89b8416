#include "CframeMain.h"

#include "CdialogColourTextureBar.h"
#include "CdocMain.h"
#include "CframeChild.h"
#include "ClistboxEntities.h"
#include "CommandIds.h"
#include "CommandStates.h"
#include "CrebarVertical.h"
#include "CtreeLevelHierarchy.h"
#include "CviewLevel.h"
#include "EditController.h"
#include "EditorServices.h"
#include "EntityRegistry.h"
#include "FrameworkCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

const QString kLevelFilter = QStringLiteral("Marvane Levels (*.kv)");

bool IsToolCommand(int commandId) {
    switch (commandId) {
    case CommandSelect:
    case CommandTranslate:
    case CommandRotate:
    case CommandScale:
    case CommandMovePivot:
    case CommandChangeWidth:
    case CommandReshape:
    case CommandTextureScale:
        return true;
    default:
        return false;
    }
}

} // namespace

CframeMain::CframeMain(const EditorServices& services_, QWidget* parent)
    : QMainWindow(parent), services(services_), mdiArea(new QMdiArea(this)) {
    setWindowTitle(QStringLiteral("Marvane"));
    // A window that holds GL widgets must be made for them from the start, and stay so: Qt would
    // otherwise make the window anew whenever the first level window arrives, and the window would
    // lose the keyboard. A hidden GL widget that is never drawn keeps it so.
    (new QOpenGLWidget(this))->hide();
    setCentralWidget(mdiArea);
    CreateStatusBar();
    CreateMenus();
    CreateShortcuts();
    CreatePanels();
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        RefreshHierarchy();
        RefreshColourTextureBar();
        UpdateCommandStates();
    });
    UpdateCommandStates();
}

CframeMain::~CframeMain() {
    // The views go before the levels they show, and the levels before the services.
    for (QMdiSubWindow* child : mdiArea->subWindowList()) {
        delete child;
    }
    levels.clear();
}

void CframeMain::CreateStatusBar() {
    auto* message = new QLabel(tr("Ready"), this);
    statusBar()->addWidget(message, 1);
    panes.push_back(message);
    for (int pane = 1; pane <= 3; ++pane) {
        auto* label = new QLabel(this);
        label->setFixedWidth(100);
        statusBar()->addPermanentWidget(label);
        panes.push_back(label);
    }
}

QAction* CframeMain::AddCommand(QMenu* menu, int commandId, const QString& text, bool checkable) {
    auto* action = new QAction(text, this);
    action->setData(commandId);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, commandId] { OnCommand(commandId); });
    menu->addAction(action);
    commandActions[commandId] = action;
    return action;
}

void CframeMain::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    AddCommand(file, CommandFileNew, tr("&New\tCtrl+N"));
    AddCommand(file, CommandFileOpen, tr("&Open...\tCtrl+O"));
    AddCommand(file, CommandFileClose, tr("&Close"));
    AddCommand(file, CommandFileSave, tr("&Save\tCtrl+S"));
    AddCommand(file, CommandFileSaveAs, tr("Save &As..."));
    file->addSeparator();
    AddCommand(file, CommandAppExit, tr("E&xit"));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    AddCommand(edit, CommandUndo, tr("&Undo\tCtrl+Z"));
    edit->addSeparator();
    AddCommand(edit, CommandDelete, tr("Delete"));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    AddCommand(view, CommandSnapToGrid, tr("Snap to grid"), true);
    AddCommand(view, CommandIncreaseGrid, tr("Increase grid resolution"));
    AddCommand(view, CommandDecreaseGrid, tr("Decrease grid resolution"));
    AddCommand(view, CommandSpecifyGrid, tr("Specify grid resolution"));

    QMenu* tools = menuBar()->addMenu(tr("Tools"));
    auto* toolGroup = new QActionGroup(this);
    toolGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const std::pair<int, const char*> toolItems[] = {{CommandSelect, "Select"},
                                                     {CommandTranslate, "Translate"},
                                                     {CommandRotate, "Rotate"},
                                                     {CommandScale, "Scale"},
                                                     {CommandMovePivot, "Move pivot point"},
                                                     {CommandChangeWidth, "Change width"},
                                                     {CommandReshape, "Reshape"},
                                                     {CommandTextureScale, "Texture scale"}};
    for (const auto& [id, text] : toolItems) {
        toolGroup->addAction(AddCommand(tools, id, tr(text), true));
    }
    tools->addSeparator();
    AddCommand(tools, CommandFlipVertical, tr("Flip vertical"));
    AddCommand(tools, CommandFlipHorizontal, tr("Flip horizontal"));

    QMenu* order = menuBar()->addMenu(tr("Z-Order"));
    AddCommand(order, CommandMoveToTop, tr("Move to top"));
    AddCommand(order, CommandMoveUp, tr("Move up"));
    AddCommand(order, CommandMoveDown, tr("Move down"));
    AddCommand(order, CommandMoveToBottom, tr("Move to bottom"));

    QMenu* window = menuBar()->addMenu(tr("&Window"));
    AddCommand(window, CommandWindowCascade, tr("&Cascade"));
    AddCommand(window, CommandWindowTile, tr("&Tile"));

    // The framework refreshes the states when a menu opens, as the popup menu does.
    for (QAction* top : menuBar()->actions()) {
        if (top->menu() != nullptr) {
            connect(top->menu(), &QMenu::aboutToShow, this, &CframeMain::UpdateCommandStates);
        }
    }
}

void CframeMain::AddShortcut(int commandId, std::initializer_list<QKeySequence> keys) {
    auto* action = new QAction(this);
    action->setShortcuts(QList<QKeySequence>(keys));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, commandId] { OnCommand(commandId); });
    addAction(action);
}

void CframeMain::CreateShortcuts() {
    // Shortcuts are separate from the menu items, whose texts carry their own shortcut texts.
    AddShortcut(CommandBackspace, {QKeySequence(Qt::Key_Backspace)});
    AddShortcut(CommandEscape, {QKeySequence(Qt::Key_Escape)});
    AddShortcut(CommandEnter,
                {QKeySequence(Qt::Key_Return), QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)});
    AddShortcut(CommandSpace, {QKeySequence(Qt::Key_Space)});
    AddShortcut(CommandDelete, {QKeySequence(Qt::Key_Delete)});
    AddShortcut(CommandUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    AddShortcut(CommandFileNew, {QKeySequence(Qt::CTRL | Qt::Key_N)});
    AddShortcut(CommandFileOpen, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    AddShortcut(CommandFileSave, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    AddShortcut(CommandDecreaseGrid, {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)});
    AddShortcut(CommandIncreaseGrid, {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)});
    AddShortcut(CommandSnapToGrid, {QKeySequence(Qt::Key_S)});
}

void CframeMain::CreatePanels() {
    entityList = new ClistboxEntities(*this, services.Registry());
    hierarchyTree = new CtreeLevelHierarchy;
    leftRebar = new CrebarVertical(tr("Entities"), entityList, this);
    rightRebar = new CrebarVertical(tr("Hierarchy"), hierarchyTree, this);
    addDockWidget(Qt::LeftDockWidgetArea, leftRebar);
    addDockWidget(Qt::RightDockWidgetArea, rightRebar);
    for (CrebarVertical* rebar : {leftRebar, rightRebar}) {
        connect(rebar, &CrebarVertical::pointerOutsidePanelWindow, this, [this] { ResetEntityList(true); });
    }
    colourTextureBar = new CdialogColourTextureBar(*this, services.Library());
    auto* band = new QToolBar(tr("Colour and texture"), this);
    band->setObjectName(QStringLiteral("colourTextureBand"));
    band->addWidget(colourTextureBar);
    addToolBar(Qt::BottomToolBarArea, band);
}

CframeChild* CframeMain::AddLevelWindow(Level& level) {
    auto* child = new CframeChild(*level.document);
    child->setWindowTitle(level.title);
    child->setAttribute(Qt::WA_DeleteOnClose, false);
    mdiArea->addSubWindow(child);
    connect(child, &CframeChild::Closed, this, &CframeMain::LevelWindowClosed);
    connect(child->View(), &CviewLevel::PaneTextChanged, this, &CframeMain::SetPaneText);
    connect(child->View(), &CviewLevel::PopupRequested, this, &CframeMain::ShowViewPopup);
    child->showMaximized();
    child->View()->setFocus();
    return child;
}

void CframeMain::LevelWindowClosed(CframeChild* child) {
    child->hide();
    // Deleted once the close has returned to the event loop; the level goes with its last window.
    QTimer::singleShot(0, this, [this, child] {
        CdocMain* document = &child->GetDocument();
        delete child;
        for (QMdiSubWindow* other : mdiArea->subWindowList()) {
            if (auto* level = qobject_cast<CframeChild*>(other); level && &level->GetDocument() == document) {
                return;
            }
        }
        std::erase_if(levels, [document](const auto& level) { return level->document.get() == document; });
        RefreshHierarchy();
        RefreshColourTextureBar();
        UpdateCommandStates();
    });
}

CdocMain* CframeMain::NewLevel() {
    auto level = std::make_unique<Level>();
    level->document = services.NewDocument(*this);
    level->title = QStringLiteral("Marvane%1").arg(++untitledCount);
    Level& added = *levels.emplace_back(std::move(level));
    AddLevelWindow(added);
    added.document->OnNewDocument();
    UpdateCommandStates();
    return added.document.get();
}

bool CframeMain::OpenLevel(const QString& path) {
    auto level = std::make_unique<Level>();
    level->document = services.NewDocument(*this);
    if (!level->document->OnOpenDocument(path.toStdString())) {
        QMessageBox::warning(this, QStringLiteral("Marvane"),
                             tr("Cannot open %1:\n%2")
                                 .arg(QDir::toNativeSeparators(path),
                                      QString::fromStdString(level->document->GetLastError())));
        return false;
    }
    level->path = QFileInfo(path).absoluteFilePath();
    level->title = QFileInfo(path).fileName();
    Level& added = *levels.emplace_back(std::move(level));
    AddLevelWindow(added);
    added.document->RefreshAll();
    UpdateCommandStates();
    return true;
}

bool CframeMain::SaveLevel(CdocMain& document) {
    Level* level = LevelOf(document);
    if (level == nullptr) {
        return false;
    }
    if (level->path.isEmpty()) {
        return SaveLevelAs(document);
    }
    if (!document.OnSaveDocument(level->path.toStdString())) {
        QMessageBox::warning(
            this, QStringLiteral("Marvane"),
            tr("Cannot save %1:\n%2")
                .arg(QDir::toNativeSeparators(level->path), QString::fromStdString(document.GetLastError())));
        return false;
    }
    return true;
}

bool CframeMain::SaveLevelAs(CdocMain& document) {
    Level* level = LevelOf(document);
    if (level == nullptr) {
        return false;
    }
    QString path = QFileDialog::getSaveFileName(this, tr("Save As"), level->path, kLevelFilter);
    if (path.isEmpty()) {
        return false;
    }
    if (!path.endsWith(QStringLiteral(".kv"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".kv");
    }
    const QString previous = level->path;
    level->path = QFileInfo(path).absoluteFilePath();
    if (!SaveLevel(document)) {
        level->path = previous;
        return false;
    }
    level->title = QFileInfo(path).fileName();
    UpdateTitles(document);
    return true;
}

CframeChild* CframeMain::ActiveChild() const {
    return qobject_cast<CframeChild*>(mdiArea->activeSubWindow());
}

CviewLevel* CframeMain::ActiveView() const {
    CframeChild* child = ActiveChild();
    return child != nullptr ? child->View() : nullptr;
}

CdocMain* CframeMain::GetActiveDocument() const {
    CframeChild* child = ActiveChild();
    return child != nullptr ? &child->GetDocument() : nullptr;
}

QAction* CframeMain::CommandAction(int commandId) const {
    const auto found = commandActions.find(commandId);
    return found != commandActions.end() ? found->second : nullptr;
}

bool CframeMain::IsEnabled(int commandId) const {
    CdocMain* document = GetActiveDocument();
    if (CviewLevel* view = ActiveView()) {
        if (const auto state = view->GetCommandState(commandId)) {
            return state->enabled;
        }
    }
    if (const auto state = CommandStates(document, commandId, false)) {
        return state->enabled;
    }
    switch (commandId) {
    case CommandFileNew:
    case CommandFileOpen:
    case CommandAppExit:
        return true;
    case CommandFileClose:
    case CommandFileSave:
    case CommandFileSaveAs:
        return document != nullptr;
    case CommandWindowCascade:
    case CommandWindowTile:
        return !mdiArea->subWindowList().isEmpty();
    default:
        return false;
    }
}

void CframeMain::UpdateCommandStates() {
    CdocMain* document = GetActiveDocument();
    CviewLevel* view = ActiveView();
    for (const auto& [id, action] : commandActions) {
        std::optional<CommandState> state = view != nullptr ? view->GetCommandState(id) : std::nullopt;
        if (!state) {
            state = CommandStates(document, id, false);
        }
        action->setEnabled(state ? state->enabled : IsEnabled(id));
        if (action->isCheckable()) {
            action->setChecked(state && state->checked);
        }
    }
}

bool CframeMain::OnCommand(int commandId) {
    // Enabled states are refreshed after the fact, so a shortcut may come in for a command that
    // is no longer allowed.
    if (!IsEnabled(commandId)) {
        UpdateCommandStates();
        return false;
    }
    if (CviewLevel* view = ActiveView(); view != nullptr && view->OnCommand(commandId)) {
        UpdateCommandStates();
        return true;
    }
    if (CdocMain* document = GetActiveDocument();
        document != nullptr && RouteToDocument(*document, commandId)) {
        UpdateCommandStates();
        return true;
    }
    const bool handled = RouteToFrame(commandId);
    UpdateCommandStates();
    return handled;
}

bool CframeMain::RouteToDocument(CdocMain& document, int commandId) {
    switch (commandId) {
    case CommandDelete:
        document.DeleteSelected();
        return true;
    case CommandFlipVertical:
        document.FlipVertical();
        return true;
    case CommandFlipHorizontal:
        document.FlipHorizontal();
        return true;
    case CommandFileSave:
        SaveLevel(document);
        return true;
    case CommandFileSaveAs:
        SaveLevelAs(document);
        return true;
    default:
        return false;
    }
}

bool CframeMain::RouteToFrame(int commandId) {
    CdocMain* document = GetActiveDocument();
    if (IsToolCommand(commandId)) {
        if (document != nullptr && document->GetController() != nullptr) {
            document->GetController()->SelectTool(commandId);
        }
        return true;
    }
    switch (commandId) {
    case CommandMoveToTop:
    case CommandMoveUp:
    case CommandMoveDown:
    case CommandMoveToBottom: {
        const OrderMove move = commandId == CommandMoveToTop  ? MoveToTop
                               : commandId == CommandMoveUp   ? MoveUp
                               : commandId == CommandMoveDown ? MoveDown
                                                              : MoveToBottom;
        if (document != nullptr) {
            document->ChangeDrawingOrder(move);
        }
        return true;
    }
    case CommandFileNew:
        NewLevel();
        return true;
    case CommandFileOpen: {
        const QString path = QFileDialog::getOpenFileName(this, tr("Open"), QString(), kLevelFilter);
        if (!path.isEmpty()) {
            OpenLevel(path);
        }
        return true;
    }
    case CommandFileClose:
        if (CframeChild* child = ActiveChild()) {
            child->close();
        }
        return true;
    case CommandAppExit:
        close();
        return true;
    case CommandWindowCascade:
        mdiArea->cascadeSubWindows();
        return true;
    case CommandWindowTile:
        mdiArea->tileSubWindows();
        return true;
    default:
        return false;
    }
}

void CframeMain::BuildViewPopup(QMenu& popup) const {
    std::vector<QMenu*> menus;
    // A maximised level window puts its own window menu in front of the menu bar's menus.
    CframeChild* child = ActiveChild();
    if (child != nullptr && child->isMaximized()) {
        menus.push_back(nullptr);
    }
    for (QAction* top : menuBar()->actions()) {
        if (top->menu() != nullptr) {
            menus.push_back(top->menu());
        }
    }
    const auto append = [&popup, &menus](std::size_t position) {
        if (position >= menus.size() || menus[position] == nullptr) {
            return;
        }
        for (QAction* item : menus[position]->actions()) {
            if (item->isSeparator()) {
                popup.addSeparator();
            } else {
                popup.addAction(item);
            }
        }
    };
    append(4);
    popup.addSeparator();
    append(5);
}

void CframeMain::ShowViewPopup(const QPoint& screenPoint) {
    QMenu popup(this);
    popup.setObjectName(QStringLiteral("viewPopup"));
    BuildViewPopup(popup);
    UpdateCommandStates();
    popup.exec(screenPoint);
}

void CframeMain::SetPaneText(int pane, const QString& text) {
    if (pane >= 0 && pane < static_cast<int>(panes.size())) {
        panes[pane]->setText(text);
        panes[pane]->repaint();
    }
}

QString CframeMain::PaneText(int pane) const {
    return pane >= 0 && pane < static_cast<int>(panes.size()) ? panes[pane]->text() : QString();
}

void CframeMain::RefreshHierarchy() {
    hierarchyTree->Refresh(GetActiveDocument());
}

void CframeMain::RefreshColourTextureBar() {
    colourTextureBar->UpdateFromCurrentEntity();
}

void CframeMain::UpdateAllViews(CdocMain& document) {
    for (QMdiSubWindow* window : mdiArea->subWindowList()) {
        if (auto* child = qobject_cast<CframeChild*>(window); child && &child->GetDocument() == &document) {
            child->View()->OnUpdate();
        }
    }
}

void CframeMain::SetMessageText(const std::string& text) {
    SetPaneText(0, QString::fromStdString(text));
}

void CframeMain::ResetEntityList(bool hoverOnly) {
    entityList->ResetEntityList(hoverOnly);
}

void CframeMain::RefreshCommandStates() {
    UpdateCommandStates();
}

void CframeMain::ModifiedFlagChanged(CdocMain& document) {
    UpdateTitles(document);
}

CframeMain::Level* CframeMain::LevelOf(const CdocMain& document) {
    for (const auto& level : levels) {
        if (level->document.get() == &document) {
            return level.get();
        }
    }
    return nullptr;
}

void CframeMain::UpdateTitles(const CdocMain& document) {
    const Level* level = LevelOf(document);
    if (level == nullptr) {
        return;
    }
    for (QMdiSubWindow* window : mdiArea->subWindowList()) {
        if (auto* child = qobject_cast<CframeChild*>(window); child && &child->GetDocument() == &document) {
            child->setWindowTitle(level->title);
        }
    }
}
