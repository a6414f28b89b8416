#include "CframeMain.h"

#include "CdocMain.h"
#include "CframeChild.h"
#include "ClistboxEntities.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "CommandStates.h"
#include "CrebarVertical.h"
#include "CviewLevel.h"
#include "DocumentCommands.h"
#include "EditController.h"
#include "EditorServices.h"
#include "FrameworkCommands.h"
#include "ResourceTables.h"
#include "ShellDialogs.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QOpenGLWidget>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {

QSettings Settings() {
    return QSettings(QStringLiteral("Zarnik"), QStringLiteral("Marvane"));
}

std::optional<OrderMove> OrderMoveOf(int id) {
    switch (id) {
    case CommandMoveToTop:
        return MoveToTop;
    case CommandMoveUp:
        return MoveUp;
    case CommandMoveDown:
        return MoveDown;
    case CommandMoveToBottom:
        return MoveToBottom;
    default:
        return std::nullopt;
    }
}

bool IsToolCommand(int id) {
    switch (id) {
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

bool IsRecentFileCommand(int id) {
    return id >= CommandRecentFile1 && id < CommandRecentFile1 + kRecentFileCount;
}

} // namespace

CframeMain::CframeMain(const EditorServices& services_, QWidget* parent)
    : QMainWindow(parent), services(services_), recentFiles(kRecentFileCount),
      router([this] { return Chain(); }), mdiArea(new QMdiArea(this)) {
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    // A window that holds GL widgets must be made for them from the start, and stay so: Qt would
    // otherwise make the window anew whenever the first level window arrives, and the window would
    // lose the keyboard. A hidden GL widget that is never drawn keeps it so.
    (new QOpenGLWidget(this))->hide();
    setCentralWidget(mdiArea);
    {
        QSettings settings = Settings();
        recentFiles.Load(settings);
    }
    framework = std::make_unique<DocumentFramework>(services, *this, *this, recentFiles);
    actions = new CommandActions(*this, router);
    CreateStatusBar();
    CreateEntityList();
    RecentFilesChanged();
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        if (CdocMain* document = GetActiveDocument()) {
            document->RefreshAll();
        }
        actions->RequestUpdate();
    });
}

CframeMain::~CframeMain() {
    // The views go before the levels they show, and the levels before the services.
    framework->CloseAllDocuments();
}

void CframeMain::CreateStatusBar() {
    auto* message = new QLabel(QString::fromUtf8(kReadyText), this);
    statusBar()->addWidget(message, 1);
    panes.push_back(message);
    for (int pane = 1; pane <= 3; ++pane) {
        auto* label = new QLabel(this);
        label->setFixedWidth(100);
        statusBar()->addPermanentWidget(label);
        panes.push_back(label);
    }
}

void CframeMain::CreateEntityList() {
    entityList = new ClistboxEntities(*this, services.Registry());
    auto* panel = new CrebarVertical(tr("Entities"), entityList, this);
    connect(panel, &CrebarVertical::pointerOutsidePanelWindow, this, [this] { ResetEntityList(true); });
    addDockWidget(Qt::LeftDockWidgetArea, panel);
}

std::vector<CommandTarget*> CframeMain::Chain() {
    std::vector<CommandTarget*> chain;
    chain.push_back(ActiveChild());
    if (CdocMain* document = GetActiveDocument()) {
        const auto found = documentCommands.find(document);
        chain.push_back(found != documentCommands.end() ? found->second.get() : nullptr);
    }
    chain.push_back(this);
    return chain;
}

CframeChild* CframeMain::ActiveChild() const {
    auto* child = qobject_cast<CframeChild*>(mdiArea->activeSubWindow());
    return child != nullptr && framework->IsOpen(&child->GetDocument()) ? child : nullptr;
}

CviewLevel* CframeMain::ActiveView() const {
    CframeChild* child = ActiveChild();
    return child != nullptr ? child->View() : nullptr;
}

CdocMain* CframeMain::GetActiveDocument() const {
    CframeChild* child = ActiveChild();
    return child != nullptr ? &child->GetDocument() : nullptr;
}

std::vector<CframeChild*> CframeMain::ChildrenOf(const CdocMain& document) const {
    std::vector<CframeChild*> children;
    for (QMdiSubWindow* window : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* child = qobject_cast<CframeChild*>(window); child && &child->GetDocument() == &document) {
            children.push_back(child);
        }
    }
    return children;
}

void CframeMain::AddLevelWindow(CdocMain& document) {
    auto* child = new CframeChild(document, *framework);
    child->setAttribute(Qt::WA_DeleteOnClose, false);
    mdiArea->addSubWindow(child);
    connect(child, &CframeChild::Closed, this, &CframeMain::LevelWindowClosed);
    connect(child->View(), &CviewLevel::PaneTextChanged, this, &CframeMain::SetPaneText);
    connect(child->View(), &CviewLevel::PopupRequested, this, &CframeMain::ShowViewPopup);
    framework->ViewAdded(document);
    // Level windows open maximised.
    child->showMaximized();
    child->View()->setFocus();
    actions->ShowMenuBar(true);
    actions->RequestUpdate();
}

void CframeMain::LevelWindowClosed(CframeChild* child) {
    child->hide();
    disconnect(child, nullptr, this, nullptr);
    // Deleted once the close has gone back to the event loop; the level goes with its last window.
    QTimer::singleShot(0, this, [this, child] {
        CdocMain& document = child->GetDocument();
        delete child;
        framework->ViewRemoved(document);
        actions->ShowMenuBar(!framework->Documents().empty());
        actions->RequestUpdate();
    });
}

void CframeMain::FillViewPopup(QMenu& popup) const {
    CframeChild* child = ActiveChild();
    actions->FillViewPopup(popup, child != nullptr && child->isMaximized());
}

void CframeMain::ShowViewPopup(const QPoint& screenPoint) {
    QMenu popup(this);
    popup.setObjectName(QStringLiteral("viewPopup"));
    FillViewPopup(popup);
    actions->UpdateStates();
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

void CframeMain::RefreshHierarchy() {}

void CframeMain::RefreshColourTextureBar() {}

void CframeMain::UpdateAllViews(CdocMain& document) {
    for (CframeChild* child : ChildrenOf(document)) {
        child->View()->OnUpdate();
    }
}

void CframeMain::SetMessageText(const std::string& text) {
    SetPaneText(0, QString::fromStdString(text));
}

void CframeMain::ResetEntityList(bool hoverOnly) {
    if (entityList != nullptr) {
        entityList->ResetEntityList(hoverOnly);
    }
}

void CframeMain::RefreshCommandStates() {
    actions->RequestUpdate();
}

void CframeMain::ModifiedFlagChanged(CdocMain& document) {
    TitleChanged(document);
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
    documentCommands[&document] = std::make_unique<DocumentCommands>(document, *framework);
    AddLevelWindow(document);
}

void CframeMain::DocumentRemoving(CdocMain& document) {
    // The level is deleted right after this: its windows go now.
    for (CframeChild* child : ChildrenOf(document)) {
        disconnect(child, nullptr, this, nullptr);
        delete child;
    }
    documentCommands.erase(&document);
    actions->ShowMenuBar(framework->Documents().size() > 0);
    actions->RequestUpdate();
}

void CframeMain::TitleChanged(CdocMain& document) {
    int view = 0;
    for (CframeChild* child : ChildrenOf(document)) {
        child->setWindowTitle(QString::fromStdString(framework->WindowTitle(document, ++view)));
    }
}

void CframeMain::RecentFilesChanged() {
    std::vector<QString> texts;
    const std::string folder = QDir::currentPath().toStdString();
    for (int i = 0; i < static_cast<int>(recentFiles.Entries().size()); ++i) {
        texts.push_back(QString::fromStdString(recentFiles.MenuText(i, folder)));
    }
    actions->SetRecentFiles(texts);
    QSettings settings = Settings();
    recentFiles.Save(settings);
}

std::optional<CommandState> CframeMain::QueryCommand(int id) {
    CdocMain* document = GetActiveDocument();
    if (IsToolCommand(id) || OrderMoveOf(id) || id == CommandCopy || id == CommandCut || id == CommandPaste) {
        return CommandStates(document, id, !clipboard.IsEmpty());
    }
    if (IsRecentFileCommand(id)) {
        return CommandState{id - CommandRecentFile1 < static_cast<int>(recentFiles.Entries().size()), false};
    }
    switch (id) {
    case CommandFileNew:
    case CommandFileOpen:
    case CommandAppExit:
        return CommandState{true, false};
    case CommandWindowCascade:
    case CommandWindowTile:
        return CommandState{document != nullptr, false};
    default:
        return std::nullopt;
    }
}

void CframeMain::OnCommand(int id) {
    CdocMain* document = GetActiveDocument();
    if (IsToolCommand(id)) {
        if (document != nullptr && document->GetController() != nullptr) {
            document->GetController()->SelectTool(id);
        }
    } else if (const std::optional<OrderMove> move = OrderMoveOf(id)) {
        if (document != nullptr) {
            document->ChangeDrawingOrder(*move);
        }
    } else if (id == CommandCopy) {
        clipboard.Copy(document);
    } else if (id == CommandCut) {
        clipboard.Cut(document);
    } else if (id == CommandPaste) {
        clipboard.Paste(document);
    } else if (IsRecentFileCommand(id)) {
        // Copied: opening changes the list.
        const std::string path = recentFiles.Entries()[id - CommandRecentFile1];
        framework->OpenDocument(path);
    } else if (id == CommandFileNew) {
        framework->NewDocument();
    } else if (id == CommandFileOpen) {
        if (const std::optional<std::string> path = ShellDialogs::AskOpenPath(this)) {
            framework->OpenDocument(*path);
        }
    } else if (id == CommandAppExit) {
        close();
    } else if (id == CommandWindowCascade) {
        mdiArea->cascadeSubWindows();
    } else if (id == CommandWindowTile) {
        mdiArea->tileSubWindows();
    }
}

void CframeMain::closeEvent(QCloseEvent* event) {
    // Every modified level is offered for saving first; Cancel keeps everything open.
    if (!framework->SaveAllModified()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
