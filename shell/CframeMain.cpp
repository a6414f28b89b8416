#include "CframeMain.h"

#include "Autosave.h"
#include "CdialogColourTextureBar.h"
#include "CdialogHelp.h"
#include "CdocMain.h"
#include "CframeChild.h"
#include "ClistboxEntities.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "CommandStates.h"
#include "CrebarVertical.h"
#include "CtreeLevelHierarchy.h"
#include "CviewLevel.h"
#include "DocumentCommands.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "FileNames.h"
#include "HierarchyPanel.h"
#include "HistoryPanel.h"
#include "IssuesDock.h"
#include "IssuesPanel.h"
#include "LevelPrinter.h"
#include "LockIndicators.h"
#include "PropertiesPanel.h"
#include "RebarBand.h"
#include "RecentFileList.h"
#include "ResourceTables.h"
#include "SettingsFile.h"
#include "ShellDialogs.h"
#include "StatusPaneWidth.h"
#include "ToolbarImages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

constexpr int kIndicatorPanes[] = {IndicatorCaps, IndicatorNum, IndicatorScroll};
// The last of the panes the views fill; the lock indicators follow it.
constexpr int kZoomPane = 4;
// Raised when the panels change so much that an older layout should be dropped.
constexpr int kLayoutVersion = 1;
const QString kGeometryKey = QStringLiteral("Window/Geometry");
const QString kLayoutKey = QStringLiteral("Window/State");

} // namespace

// The active view as the first link of the command chain.
class CframeMain::ViewCommands : public CommandTarget {
public:
    explicit ViewCommands(CframeMain& frame_) : frame(frame_) {}
    std::optional<CommandState> QueryCommand(int id) override {
        CviewLevel* view = frame.ActiveView();
        return view != nullptr ? view->GetCommandState(id) : std::nullopt;
    }
    void OnCommand(int id) override {
        if (CviewLevel* view = frame.ActiveView()) {
            view->OnCommand(id);
        }
    }

private:
    CframeMain& frame;
};

class CframeMain::FrameCommands : public CommandTarget {
public:
    explicit FrameCommands(CframeMain& frame_) : frame(frame_) {}
    std::optional<CommandState> QueryCommand(int id) override { return frame.QueryFrameCommand(id); }
    void OnCommand(int id) override { frame.OnFrameCommand(id); }

private:
    CframeMain& frame;
};

CframeMain::CframeMain(const EditorServices& services_, RecentFileList& recentFiles_, QPrinter& printer_,
                       CommandTarget* application_, QWidget* parent)
    : QMainWindow(parent), services(services_), recentFiles(recentFiles_), application(application_),
      printer(printer_), framework(services_, *this, *this, recentFiles_),
      autosave(std::make_unique<Autosave>(
          framework, [this](const std::string& failure) { ShowAutosaveFailure(failure); },
          Autosave::IntervalSetting(OpenSettings().get()))),
      router([this] { return Chain(); }), mdiArea(new QMdiArea(this)),
      viewCommands(std::make_unique<ViewCommands>(*this)),
      frameCommands(std::make_unique<FrameCommands>(*this)) {
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    // A window that holds GL widgets must be made for them from the start, and stay so: Qt would
    // otherwise make the window anew when the first level window arrives, and the window would lose
    // the keyboard. A hidden GL widget that is never drawn keeps it so.
    (new QOpenGLWidget(this))->hide();
    setCentralWidget(mdiArea);
    LoadPreferences(services.Preferences());
    commands = new CommandActions(*this, router);
    connect(commands->Menus(true).at(5), &QMenu::aboutToShow, this, &CframeMain::UpdateWindowList);
    CreateStatusBar();
    CreatePanels();
    // A band moves along its own rebar by its gripper, and never leaves it: it neither floats as a
    // window of its own nor docks at another edge.
    for (QToolBar* band : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        band->setFloatable(false);
        band->setAllowedAreas(toolBarArea(band));
    }
    for (QDockWidget* panel : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        panelSides[panel] = dockWidgetArea(panel);
    }
    defaultLayout = saveState(kLayoutVersion);
    RecentFilesChanged();
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        CdocMain* document = GetActiveDocument();
        if (document != nullptr) {
            document->RefreshAll();
            NoticeDiskChangesLater(document);
        }
        if (document != nullptr ? document != followedDocument : framework.Documents().empty()) {
            FollowActiveLevel(document);
        }
        UpdateFrameTitle();
        UpdateCommandStates();
    });
    // Another program may have changed a level's file while the editor was in the background.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            NoticeDiskChangesLater(nullptr);
        }
    });
    // Lock keys may change while any of the program's windows has the keyboard.
    qApp->installEventFilter(this);
    UpdateCommandStates();
}

void CframeMain::NoticeDiskChangesLater(CdocMain* document) {
    // Not from inside the activation: the question runs an event loop of its own.
    QTimer::singleShot(0, this, [this, document] {
        if (document == nullptr) {
            framework.NoticeAllDiskChanges();
        } else if (framework.IsOpen(document)) {
            framework.NoticeDiskChanges(*document);
        }
    });
}

void CframeMain::ShowWithSavedState() {
    QByteArray geometry;
    QByteArray layout;
    if (const std::unique_ptr<QSettings> settings = OpenSettings()) {
        geometry = settings->value(kGeometryKey).toByteArray();
        layout = settings->value(kLayoutKey).toByteArray();
    }
    const bool placed = !geometry.isEmpty() && restoreGeometry(geometry);
    // A layout Qt refuses leaves the window as it was; one it takes may still be unfit.
    if (!layout.isEmpty() && (!restoreState(layout, kLayoutVersion) || !LayoutIsSound())) {
        restoreState(defaultLayout, kLayoutVersion);
    }
    if (placed) {
        show();
    } else {
        showMaximized();
    }
    UpdateCommandStates();
}

bool CframeMain::LayoutIsSound() const {
    // Only these have a View item to show them again.
    const std::set<const QWidget*> toggled{historyRebar, propertiesRebar, issues->Rebar(),
                                           commands->Toolbar(128)};
    const auto hiddenForGood = [&](const QWidget* widget) {
        return toggled.count(widget) == 0 && !widget->isVisibleTo(this);
    };
    for (const auto& [panel, side] : panelSides) {
        if (panel->isFloating() || dockWidgetArea(panel) != side || hiddenForGood(panel)) {
            return false;
        }
    }
    for (const QToolBar* band : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (band->isFloating() || !band->isAreaAllowed(toolBarArea(band)) || hiddenForGood(band)) {
            return false;
        }
    }
    return true;
}

void CframeMain::SaveWindowState() const {
    if (const std::unique_ptr<QSettings> settings = OpenSettings()) {
        settings->setValue(kGeometryKey, saveGeometry());
        settings->setValue(kLayoutKey, saveState(kLayoutVersion));
    }
}

CframeMain::~CframeMain() {
    qApp->removeEventFilter(this);
    // The level windows go with their levels, before the services.
    framework.CloseAllDocuments();
}

std::vector<CommandTarget*> CframeMain::Chain() {
    CdocMain* document = GetActiveDocument();
    CommandTarget* documentLink = nullptr;
    if (document != nullptr) {
        const auto it = documentCommands.find(document);
        documentLink = it != documentCommands.end() ? it->second.get() : nullptr;
    }
    return {viewCommands.get(), documentLink, frameCommands.get(), application};
}

void CframeMain::CreateStatusBar() {
    auto* message = new QLabel(QString::fromUtf8(kReadyText), this);
    message->setObjectName(QStringLiteral("pane0"));
    statusBar()->addWidget(message, 1);
    panes.push_back(message);
    for (int pane = 1; pane <= kZoomPane; ++pane) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(pane));
        label->setFixedWidth(StatusPaneWidth::kLeastWidth);
        statusBar()->addPermanentWidget(label);
        panes.push_back(label);
    }
    for (int id : kIndicatorPanes) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(panes.size()));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
        label->setProperty("indicator", id);
        statusBar()->addPermanentWidget(label);
        panes.push_back(label);
    }
    UpdateLockIndicators();
}

void CframeMain::UpdateLockIndicators() {
    const LockStates states = lockIndicators.Read();
    for (int i = 0; i < 3; ++i) {
        const QString text = LockIndicators::PaneText(kIndicatorPanes[i], states);
        if (panes[kZoomPane + 1 + i]->text() != text) {
            panes[kZoomPane + 1 + i]->setText(text);
        }
    }
}

void CframeMain::CreatePanels() {
    entityList = new ClistboxEntities(*this, services.Registry());
    auto* hierarchy = new HierarchyPanel;
    hierarchyTree = hierarchy->Tree();
    leftRebar = new CrebarVertical(QStringLiteral("Entities"), entityList, this);
    rightRebar = new CrebarVertical(QStringLiteral("Hierarchy"), hierarchy, this);
    leftRebar->setObjectName(QStringLiteral("Entities"));
    rightRebar->setObjectName(QStringLiteral("Hierarchy"));
    addDockWidget(Qt::LeftDockWidgetArea, leftRebar);
    addDockWidget(Qt::RightDockWidgetArea, rightRebar);
    connect(leftRebar, &CrebarVertical::pointerOutsidePanelWindow, this, [this] { ResetEntityList(true); });
    connect(rightRebar, &CrebarVertical::pointerOutsidePanelWindow, this, [this] { ResetEntityList(true); });
    // The selection's values between the hierarchy and the history; made first, so that Tab
    // reaches them before the history as they stand on the screen.
    propertiesPanel = new PropertiesPanel(services.Library());
    propertiesPanel->gridStep = [this] {
        CviewLevel* view = ActiveView();
        return view != nullptr ? view->Camera().gridStep : 25.0;
    };
    // Scrolled, so that the panel's fields ask no room of the level windows.
    auto* propertiesScroll = new QScrollArea;
    propertiesScroll->setWidgetResizable(true);
    propertiesScroll->setFrameShape(QFrame::NoFrame);
    // Tab and F6 stop at the fields, not at the frame around them.
    propertiesScroll->setFocusPolicy(Qt::NoFocus);
    propertiesScroll->setWidget(propertiesPanel);
    propertiesRebar = new CrebarVertical(QStringLiteral("Properties"), propertiesScroll, this);
    propertiesRebar->setObjectName(QStringLiteral("Properties"));
    // The history lies under the hierarchy.
    historyPanel = new HistoryPanel;
    historyRebar = new CrebarVertical(QStringLiteral("History"), historyPanel, this);
    historyRebar->setObjectName(QStringLiteral("History"));
    splitDockWidget(rightRebar, historyRebar, Qt::Vertical);
    splitDockWidget(rightRebar, propertiesRebar, Qt::Vertical);
    issues = std::make_unique<IssuesDock>(*this);
    // An entity chosen in the tree is brought into the active view; a double-click fits it.
    connect(hierarchyTree, &CtreeLevelHierarchy::EntityChosen, this, [this](Entity* entity) {
        if (CviewLevel* view = ActiveView()) {
            view->Input().BringIntoView(*entity);
        }
    });
    connect(hierarchyTree, &CtreeLevelHierarchy::EntityActivated, this, [this](Entity* entity) {
        if (CviewLevel* view = ActiveView()) {
            view->Input().FitEntity(*entity);
        }
    });

    // The bottom band after "View control".
    colourTextureBar = new CdialogColourTextureBar(*this, services.Library());
    AddRebarBand(*this, QStringLiteral("Colour and texture"), Qt::BottomToolBarArea)
        ->addWidget(colourTextureBar);
    colourTextureBar->UpdateFromCurrentEntity();
}

CdocMain* CframeMain::NewLevel() {
    return framework.NewDocument();
}

bool CframeMain::OpenLevel(const std::string& path) {
    // A level that is open already keeps its windows; the first of them comes to the front.
    if (CdocMain* open = framework.FindByPath(path)) {
        const std::vector<CframeChild*> windows = WindowsOf(*open);
        if (!windows.empty()) {
            mdiArea->setActiveSubWindow(windows.front());
        }
        // Read again when its file changed on disk, after the question when it is modified.
        framework.OpenDocument(path);
        return true;
    }
    return framework.OpenDocument(path) != nullptr;
}

CframeChild* CframeMain::AddLevelWindow(CdocMain& document) {
    auto* child = new CframeChild(document);
    child->setAttribute(Qt::WA_DeleteOnClose, false);
    child->SetCloseCheck([this](CframeChild* closing) { return LevelWindowMayClose(closing); });
    mdiArea->addSubWindow(child);
    // The size the window takes when it is restored; it opens maximised.
    child->resize(child->sizeHint());
    connect(child, &CframeChild::Closed, this, &CframeMain::LevelWindowClosed);
    connect(child, &QMdiSubWindow::windowStateChanged, this, &CframeMain::UpdateFrameTitle);
    connect(child->View(), &CviewLevel::PaneTextChanged, this, &CframeMain::SetPaneText);
    connect(child->View(), &CviewLevel::PopupRequested, this, &CframeMain::ShowViewPopup);
    connect(child, &CframeChild::ReloadRequested, this, [this](CframeChild* from) {
        EditController::CommitLiveTool(from->GetDocument());
        framework.Reload(from->GetDocument());
    });
    connect(child, &CframeChild::IgnoreRequested, this,
            [this](CframeChild* from) { framework.IgnoreDiskChange(from->GetDocument()); });
    framework.ViewAdded(document);
    if (issues != nullptr) {
        issues->AwaitFirstFrame(document, *child->View());
    }
    child->showMaximized();
    child->View()->setFocus();
    return child;
}

bool CframeMain::LevelWindowMayClose(CframeChild* child) {
    CdocMain& document = child->GetDocument();
    if (!framework.IsOpen(&document)) {
        return true;
    }
    // The framework learns of a closed window only once it is deleted, after the close returns to
    // the event loop, so the windows still open are counted here.
    const std::size_t openWindows = WindowsOf(document).size();
    // A drag still under way when the level's last window closes (from the keyboard, the button
    // held) is committed, as the closing view would commit it, before the level is asked about:
    // its change is then one the save prompt knows of.
    if (openWindows <= 1) {
        EditController::CommitLiveTool(document);
    }
    return framework.CanCloseView(document, openWindows);
}

void CframeMain::LevelWindowClosed(CframeChild* child) {
    const bool maximised = child->isMaximized();
    child->hide();
    child->setProperty("closed", true);
    CdocMain* document = &child->GetDocument();
    // Deleted once the close has returned to the event loop, and before the level, which goes with
    // its last window.
    const QPointer<CframeChild> guard(child);
    QTimer::singleShot(0, this, [this, guard, document, maximised] {
        delete guard.data();
        if (framework.IsOpen(document)) {
            framework.ViewRemoved(*document);
        }
        KeepMaximised(maximised);
        UpdateCommandStates();
    });
}

void CframeMain::KeepMaximised(bool maximised) {
    // Qt brings the next window up restored; the level windows share the maximised state, as
    // they do when one is activated while another is maximised.
    CframeChild* next = ActiveChild();
    if (maximised && next != nullptr && !next->property("closed").toBool() && !next->isMaximized()) {
        next->showMaximized();
    }
}

std::vector<CframeChild*> CframeMain::WindowsOf(const CdocMain& document, bool closedToo) const {
    std::vector<CframeChild*> windows;
    for (QMdiSubWindow* window : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* child = qobject_cast<CframeChild*>(window);
            child != nullptr && &child->GetDocument() == &document &&
            (closedToo || !child->property("closed").toBool())) {
            windows.push_back(child);
        }
    }
    return windows;
}

CframeChild* CframeMain::ActiveChild() const {
    auto* child = qobject_cast<CframeChild*>(mdiArea->activeSubWindow());
    return child != nullptr && framework.IsOpen(&child->GetDocument()) ? child : nullptr;
}

CviewLevel* CframeMain::ActiveView() const {
    CframeChild* child = ActiveChild();
    return child != nullptr ? child->View() : nullptr;
}

CdocMain* CframeMain::GetActiveDocument() const {
    CframeChild* child = ActiveChild();
    return child != nullptr ? &child->GetDocument() : nullptr;
}

bool CframeMain::OnCommand(int commandId) {
    const bool done = router.Execute(commandId);
    commands->RequestUpdate();
    return done;
}

QAction* CframeMain::CommandAction(int commandId) const {
    return commands->Action(commandId);
}

void CframeMain::UpdateCommandStates() {
    commands->UpdateStates();
}

void CframeMain::SetPaneText(int pane, const QString& text) {
    // The same text again paints nothing: each repaint flushes the whole window.
    if (pane >= 0 && pane < static_cast<int>(panes.size()) && panes[pane]->text() != text) {
        panes[pane]->setText(text);
        if (pane >= 1 && pane <= 3) {
            // The whole text shows: the pane grows for it.
            QLabel* label = panes[pane];
            const QMargins margins = label->contentsMargins();
            const int needed = label->fontMetrics().horizontalAdvance(text) + margins.left() +
                               margins.right() + 2 * label->margin() + 2 * label->frameWidth() + 4;
            label->setFixedWidth(StatusPaneWidth::Next(label->width(), needed));
        }
        panes[pane]->repaint();
    }
}

QString CframeMain::PaneText(int pane) const {
    return pane >= 0 && pane < static_cast<int>(panes.size()) ? panes[pane]->text() : QString();
}

void CframeMain::BuildViewPopup(QMenu& popup) {
    commands->UseMenuStyle(popup);
    UpdateWindowList();
    CframeChild* child = ActiveChild();
    CviewLevel* view = ActiveView();
    commands->FillViewPopup(popup, child != nullptr && child->isMaximized(),
                            SelectionTarget(GetActiveDocument()),
                            view != nullptr ? view->Input().PopupRoadCommands() : std::vector<int>{});
}

void CframeMain::ShowViewPopup(const QPoint& screenPoint) {
    QMenu popup(this);
    popup.setObjectName(QStringLiteral("viewPopup"));
    // The popup's own items take the states the commands have now.
    UpdateCommandStates();
    BuildViewPopup(popup);
    popup.exec(screenPoint);
}

std::optional<CommandState> CframeMain::QueryFrameCommand(int id) {
    CdocMain* document = GetActiveDocument();
    if (IsToolCommand(id)) {
        return CommandStates(document, id, !clipboard.IsEmpty());
    }
    switch (id) {
    case CommandMoveToTop:
    case CommandMoveUp:
    case CommandMoveDown:
    case CommandMoveToBottom:
    case CommandCopy:
    case CommandCut:
    case CommandPaste:
    case CommandShowHelp:
        return CommandStates(document, id, !clipboard.IsEmpty());
    case CommandFilePrint:
    case CommandFilePrintPreview:
    case CommandWindowNew:
    case CommandWindowCascade:
    case CommandWindowTile:
    case CommandWindowArrange:
        return CommandState{document != nullptr, false};
    case CommandWindowSplit:
        return CommandState{false, false};
    case CommandViewToolbar:
        return CommandState{true, commands->Toolbar(128)->isVisible()};
    case CommandViewStatusBar:
        return CommandState{true, statusBar()->isVisible()};
    case CommandViewHistory:
        return CommandState{true, historyRebar->isVisible()};
    case CommandViewIssues:
        return CommandState{true, issues->Rebar()->isVisible()};
    case CommandViewProperties:
        return CommandState{true, propertiesRebar->isVisible()};
    case CommandNextPane:
    case CommandPreviousPane:
        return CommandState{true, false};
    case CommandFilterHierarchy:
        return CommandState{true, false};
    case CommandPivotSelectionCentre:
    case CommandPivotEachOwn:
        return CommandState{true, (services.Preferences().pivot == PivotChoice::EachOwn) ==
                                      (id == CommandPivotEachOwn)};
    case CommandPickInside:
        return CommandState{true, services.Preferences().pickInside};
    case CommandSnapToEntities:
        return CommandState{true, services.Preferences().snapToEntities};
    default:
        return std::nullopt;
    }
}

void CframeMain::OnFrameCommand(int id) {
    CdocMain* document = GetActiveDocument();
    EditController* controller = document != nullptr ? EditController::Of(*document) : nullptr;
    if (IsToolCommand(id)) {
        if (controller != nullptr) {
            controller->SelectTool(id);
        }
        return;
    }
    switch (id) {
    case CommandMoveToTop:
        document->ChangeDrawingOrder(MoveToTop);
        break;
    case CommandMoveUp:
        document->ChangeDrawingOrder(MoveUp);
        break;
    case CommandMoveDown:
        document->ChangeDrawingOrder(MoveDown);
        break;
    case CommandMoveToBottom:
        document->ChangeDrawingOrder(MoveToBottom);
        break;
    case CommandCopy:
        clipboard.Copy(document);
        break;
    case CommandCut:
        clipboard.Cut(document);
        break;
    case CommandPaste:
        clipboard.Paste(document);
        break;
    case CommandShowHelp: {
        CdialogHelp help;
        help.exec();
        break;
    }
    case CommandFilePrint:
        Print(false);
        break;
    case CommandFilePrintPreview:
        Print(true);
        break;
    case CommandWindowNew:
        AddLevelWindow(*document);
        break;
    case CommandWindowCascade:
        mdiArea->cascadeSubWindows();
        break;
    case CommandWindowTile:
        mdiArea->tileSubWindows();
        break;
    case CommandWindowArrange:
        ArrangeIcons();
        break;
    case CommandViewToolbar:
        commands->Toolbar(128)->setVisible(!commands->Toolbar(128)->isVisible());
        break;
    case CommandViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case CommandViewHistory:
        historyRebar->setVisible(!historyRebar->isVisible());
        break;
    case CommandViewIssues:
        issues->Rebar()->setVisible(!issues->Rebar()->isVisible());
        break;
    case CommandViewProperties:
        propertiesRebar->setVisible(!propertiesRebar->isVisible());
        break;
    case CommandNextPane:
        MovePane(true);
        break;
    case CommandPreviousPane:
        MovePane(false);
        break;
    case CommandFilterHierarchy:
        rightRebar->show();
        hierarchyTree->FocusFilter();
        break;
    case CommandPivotSelectionCentre:
    case CommandPivotEachOwn:
    case CommandPickInside:
    case CommandSnapToEntities: {
        EditorPreferences& preferences = services.Preferences();
        if (id == CommandPickInside) {
            preferences.pickInside = !preferences.pickInside;
        } else if (id == CommandSnapToEntities) {
            preferences.snapToEntities = !preferences.snapToEntities;
        } else {
            preferences.pivot =
                id == CommandPivotEachOwn ? PivotChoice::EachOwn : PivotChoice::SelectionCentre;
        }
        SavePreferences(preferences);
        if (document != nullptr) {
            document->RefreshAll();
        }
        break;
    }
    default:
        break;
    }
}

bool CframeMain::focusNextPrevChild(bool next) {
    // Every level window's view lies on the chain, the first made first; Tab into the level area
    // goes to the level being worked in, so the other views are left out of the chain meanwhile.
    CviewLevel* active = ActiveView();
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> skipped;
    for (QMdiSubWindow* window : mdiArea->subWindowList()) {
        if (auto* child = qobject_cast<CframeChild*>(window); child != nullptr && child->View() != active) {
            skipped.emplace_back(child->View(), child->View()->focusPolicy());
            child->View()->setFocusPolicy(Qt::NoFocus);
        }
    }
    const bool moved = QMainWindow::focusNextPrevChild(next);
    for (const auto& [view, policy] : skipped) {
        view->setFocusPolicy(policy);
    }
    return moved;
}

void CframeMain::UpdateWindowList() {
    for (QAction* entry : windowEntries) {
        delete entry;
    }
    windowEntries.clear();
    QMenu* menu = commands->Menus(true).at(5);
    int number = 0;
    for (QMdiSubWindow* window : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* child = qobject_cast<CframeChild*>(window);
        if (child == nullptr || child->property("closed").toBool()) {
            continue;
        }
        if (number == 0) {
            windowEntries.push_back(menu->addSeparator());
        }
        ++number;
        // The first nine get their number as access key.
        const QString title = child->windowTitle().replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = menu->addAction(number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                                     : QStringLiteral("%1 %2").arg(number).arg(title));
        entry->setCheckable(true);
        entry->setChecked(child == ActiveChild());
        entry->setStatusTip(QStringLiteral("Activate this window"));
        connect(entry, &QAction::triggered, this, [this, guard = QPointer<CframeChild>(child)] {
            if (guard != nullptr) {
                // Chosen to work in: a minimised window comes up from its icon.
                if (guard->isMinimized()) {
                    guard->showNormal();
                }
                mdiArea->setActiveSubWindow(guard);
            }
        });
        windowEntries.push_back(entry);
    }
}

void CframeMain::UpdateFrameTitle() {
    // "Marvane - NAME" for the active level, "Marvane - [NAME]" while its window is maximised.
    const QString program = QString::fromUtf8(kApplicationTitle);
    CframeChild* child = ActiveChild();
    if (child != nullptr && child->isMaximized()) {
        // The maximised level window adds " - [NAME]" to the title it finds here, and adds it again
        // whenever that title changes.
        if (windowTitle() != program + QStringLiteral(" - [") + child->windowTitle() + QStringLiteral("]")) {
            setWindowTitle(program);
        }
    } else {
        setWindowTitle(child != nullptr ? program + QStringLiteral(" - ") + child->windowTitle() : program);
    }
}

void CframeMain::ArrangeIcons() {
    // The minimised level windows line up along the bottom of the area, left to right, in rows.
    const QRect area = mdiArea->viewport()->rect();
    int x = 0;
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* window : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized() || !window->isVisible()) {
            continue;
        }
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        if (rowHeight == 0) {
            rowHeight = size.height();
        }
        window->move(x, y - rowHeight);
        x += size.width();
    }
}

void CframeMain::Print(bool preview) {
    CdocMain* document = GetActiveDocument();
    if (document == nullptr) {
        return;
    }
    // The page shows the level as the active window shows it.
    CviewLevel* view = ActiveView();
    const ViewCamera camera = view != nullptr ? view->Camera() : LevelPrinter::WholeLevel(*document);
    QString error;
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) {
            QPainter painter(target);
            LevelPrinter::PaintPage(
                painter, LevelPrinter::Render(*document, camera, LevelPrinter::PrintScale(camera), &error));
        });
        dialog.exec();
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        LevelPrinter::Print(printer, *document, camera, &error);
    }
    if (!error.isEmpty()) {
        ShowMessage(error.toStdString());
    }
}

void CframeMain::FollowActiveLevel(const CdocMain* document) {
    // The entity list and the message pane are shared by all levels; they tell of the creation in
    // the level now active, not of one left behind in another.
    followedDocument = document;
    const EditController* controller = document != nullptr ? EditController::Of(*document) : nullptr;
    if (entityList != nullptr) {
        entityList->FollowLevel(controller);
    }
    ShowLevelMessage(controller);
}

void CframeMain::ShowLevelMessage(const EditController* controller) {
    const Entity* entity = controller != nullptr ? controller->GetCurrentEntity() : nullptr;
    if (entity != nullptr && controller->GetMode() == ModeCreate) {
        SetMessageText(std::string("Creating new ") + entity->GetClassName());
    } else {
        SetMessageText(kReadyText);
    }
}

void CframeMain::ShowAutosaveFailure(const std::string& failure) {
    if (!failure.empty()) {
        SetMessageText(failure);
    } else if (message.startsWith(QLatin1String(Autosave::kFailedText))) {
        // The failure is over: the pane says again what the active level is doing.
        const CdocMain* document = GetActiveDocument();
        ShowLevelMessage(document != nullptr ? EditController::Of(*document) : nullptr);
    }
}

void CframeMain::RefreshHierarchy() {
    if (hierarchyTree != nullptr) {
        hierarchyTree->Refresh(GetActiveDocument());
    }
    if (historyPanel != nullptr) {
        historyPanel->Refresh(GetActiveDocument());
    }
    if (issues != nullptr) {
        issues->Follow(GetActiveDocument());
    }
    RefreshProperties();
}

void CframeMain::MovePane(bool forward) {
    // The level being worked in, then the panels shown, in their places from left to right and top
    // to bottom.
    std::vector<QWidget*> panes;
    if (CviewLevel* view = ActiveView()) {
        panes.push_back(view);
    }
    // The hierarchy's pane holds its filter box too, so that F6 leads on from the box.
    for (QWidget* panel : {static_cast<QWidget*>(entityList), rightRebar->PanelWindow(),
                           static_cast<QWidget*>(propertiesPanel), static_cast<QWidget*>(historyPanel),
                           static_cast<QWidget*>(issues->Panel())}) {
        if (panel != nullptr && panel->isVisible()) {
            panes.push_back(panel);
        }
    }
    if (panes.empty()) {
        return;
    }
    const int n = static_cast<int>(panes.size());
    const QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (focus != nullptr && (focus == panes[i] || panes[i]->isAncestorOf(focus))) {
            at = i;
        }
    }
    // A pane with nothing to take the focus (a Properties panel without a selection) is passed by.
    for (int k = 1; k <= n; ++k) {
        const int i = at < 0 ? (forward ? k - 1 : n - k) : ((at + (forward ? k : -k)) % n + n) % n;
        QWidget* pane = panes[static_cast<std::size_t>(i)];
        for (QWidget* candidate = pane;;) {
            if ((candidate == pane || pane->isAncestorOf(candidate)) && candidate->isVisible() &&
                candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
                candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return;
            }
            candidate = candidate->nextInFocusChain();
            if (candidate == pane) {
                break;
            }
        }
    }
}

void CframeMain::RefreshProperties() {
    if (propertiesPanel != nullptr) {
        propertiesPanel->Refresh(GetActiveDocument());
    }
}

void CframeMain::RefreshColourTextureBar() {
    if (colourTextureBar != nullptr) {
        colourTextureBar->UpdateFromCurrentEntity();
    }
}

void CframeMain::UpdateAllViews(CdocMain& document) {
    for (CframeChild* child : WindowsOf(document)) {
        child->View()->OnUpdate();
    }
}

void CframeMain::SetMessageText(const std::string& text) {
    message = QString::fromStdString(text);
    SetPaneText(0, message);
    // A drag tells of every movement here: the values it changes follow live.
    CdocMain* document = GetActiveDocument();
    const EditController* controller = document != nullptr ? EditController::Of(*document) : nullptr;
    if (controller != nullptr && controller->GetTool() != nullptr) {
        RefreshProperties();
    }
}

void CframeMain::ResetEntityList(bool hoverOnly) {
    if (entityList != nullptr) {
        entityList->ResetEntityList(hoverOnly);
    }
}

void CframeMain::RefreshCommandStates() {
    commands->RequestUpdate();
    // The panel waits with Undo and Redo while a drag or a placing is under way.
    if (historyPanel != nullptr) {
        historyPanel->Refresh(GetActiveDocument());
    }
    // Every change of the selection ends here.
    RefreshProperties();
}

void CframeMain::ModifiedFlagChanged(CdocMain& document) {
    if (framework.IsOpen(&document)) {
        TitleChanged(document);
    }
    autosave->ModifiedFlagChanged(document);
}

void CframeMain::HistoryChanged(CdocMain& document) {
    if (historyPanel != nullptr && &document == GetActiveDocument()) {
        historyPanel->Refresh(&document);
    }
    commands->RequestUpdate();
}

void CframeMain::Saved(CdocMain& document) {
    if (const std::string text = issues->SavedText(document); !text.empty()) {
        SetMessageText(text);
    }
}

SaveAnswer CframeMain::AskSaveChanges(const std::string& text) {
    return ShellDialogs::AskSaveChanges(this, text);
}

std::optional<std::string> CframeMain::AskSavePath(const std::string& suggestedPath) {
    return ShellDialogs::AskSavePath(this, suggestedPath);
}

bool CframeMain::Confirm(const std::string& text) {
    return ShellDialogs::Confirm(this, text);
}

void CframeMain::ShowMessage(const std::string& text) {
    ShellDialogs::ShowMessage(this, text);
}

void CframeMain::DocumentAdded(CdocMain& document) {
    autosave->DocumentAdded(document);
    documentCommands[&document] = std::make_unique<DocumentCommands>(document, framework);
    if (const std::unique_ptr<QSettings> settings = OpenSettings()) {
        bool ok = false;
        const qlonglong megabytes = settings->value(QStringLiteral("Undo/MemoryLimitMB")).toLongLong(&ok);
        // A limit that is not a number of megabytes, or past what memory can hold, keeps the default.
        if (ok && megabytes >= 0 && megabytes <= (qlonglong(1) << 24)) {
            document.SetHistoryMemoryLimit(static_cast<std::size_t>(megabytes) << 20);
        }
    }
    commands->ShowMenuBar(true);
    AddLevelWindow(document);
    document.RefreshAll();
    UpdateCommandStates();
}

void CframeMain::DocumentRemoving(CdocMain& document) {
    autosave->DocumentRemoving(document);
    // Its windows, closed ones waiting for deletion included, go before the level does.
    bool maximised = false;
    for (CframeChild* child : WindowsOf(document, true)) {
        maximised = maximised || (child == mdiArea->activeSubWindow() && child->isMaximized());
        delete child;
    }
    KeepMaximised(maximised);
    documentCommands.erase(&document);
    if (followedDocument == &document) {
        followedDocument = nullptr;
    }
    commands->ShowMenuBar(!framework.Documents().empty());
    RefreshHierarchy();
    RefreshColourTextureBar();
    UpdateFrameTitle();
    commands->RequestUpdate();
}

void CframeMain::TitleChanged(CdocMain& document) {
    int view = 1;
    for (CframeChild* child : WindowsOf(document)) {
        // Qt reads "[*]" in a title as the modified marker; doubled it shows as itself.
        QString title = QString::fromStdString(framework.WindowTitle(document, view++));
        child->setWindowTitle(title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
    }
    UpdateFrameTitle();
}

DiskAnswer CframeMain::AskDiskChanged(const std::string& text) {
    return ShellDialogs::AskDiskChanged(this, text);
}

void CframeMain::ShowDiskBar(CdocMain& document, DiskBar bar, const std::string& text) {
    for (CframeChild* child : WindowsOf(document)) {
        child->ShowDiskBar(bar, QString::fromStdString(text));
    }
}

void CframeMain::ShowDocument(CdocMain& document) {
    const std::vector<CframeChild*> windows = WindowsOf(document);
    CframeChild* active = ActiveChild();
    if (windows.empty() || std::find(windows.begin(), windows.end(), active) != windows.end()) {
        return;
    }
    if (windows.front()->isMinimized()) {
        windows.front()->showNormal();
    }
    mdiArea->setActiveSubWindow(windows.front());
}

void CframeMain::RecentFilesChanged() {
    std::vector<QString> texts;
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    for (int i = 0; i < static_cast<int>(recentFiles.Entries().size()); ++i) {
        texts.push_back(QString::fromStdString(recentFiles.MenuText(i, folder)));
    }
    commands->SetRecentFiles(texts);
    // Written at once too, so that a program that does not end normally keeps the list.
    if (const std::unique_ptr<QSettings> settings = OpenSettings()) {
        recentFiles.Save(*settings);
    }
}

void CframeMain::LoadPreferences(EditorPreferences& preferences) {
    if (const std::unique_ptr<QSettings> settings = OpenSettings()) {
        preferences.pivot =
            settings->value(QStringLiteral("Tools/Pivot")).toString() == QStringLiteral("EachOwn")
                ? PivotChoice::EachOwn
                : PivotChoice::SelectionCentre;
        preferences.pickInside = settings->value(QStringLiteral("View/PickInside"), true).toBool();
        preferences.snapToEntities = settings->value(QStringLiteral("Snap/Entities"), true).toBool();
    }
}

void CframeMain::SavePreferences(const EditorPreferences& preferences) {
    if (const std::unique_ptr<QSettings> settings = OpenSettings()) {
        settings->setValue(QStringLiteral("Tools/Pivot"), preferences.pivot == PivotChoice::EachOwn
                                                              ? QStringLiteral("EachOwn")
                                                              : QStringLiteral("SelectionCentre"));
        settings->setValue(QStringLiteral("View/PickInside"), preferences.pickInside);
        settings->setValue(QStringLiteral("Snap/Entities"), preferences.snapToEntities);
    }
}

QMenu* CframeMain::createPopupMenu() {
    return nullptr;
}

void CframeMain::closeEvent(QCloseEvent* event) {
    // As when a level's last window closes: a drag under way is committed before the levels are
    // asked about, so that its change gets the save prompt.
    for (CdocMain* document : framework.Documents()) {
        EditController::CommitLiveTool(*document);
    }
    if (!framework.SaveAllModified()) {
        event->ignore();
        return;
    }
    SaveWindowState();
    framework.CloseAllDocuments();
    event->accept();
}

void CframeMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CframeMain::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    for (const QUrl& url : urls) {
        if (const std::string path = FileNames::LocalFilePath(url); !path.empty()) {
            OpenLevel(path);
        }
    }
}

bool CframeMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The prompt of the menu item or toolbar button under the pointer; when it goes, the
        // controller's message comes back.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        SetPaneText(0, tip.isEmpty() ? message : tip);
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        UpdateLockIndicators();
    }
    return QMainWindow::event(event);
}

bool CframeMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        UpdateLockIndicators();
    }
    return QMainWindow::eventFilter(watched, event);
}
