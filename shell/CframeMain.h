#pragma once

#include "CommandRouter.h"
#include "DocumentFramework.h"
#include "DocumentShell.h"
#include "EntityClipboard.h"
#include "PanelHost.h"
#include "RecentFileList.h"

#include <QMainWindow>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class CframeChild;
class ClistboxEntities;
class CommandActions;
class CviewLevel;
class DocumentCommands;
class EditorServices;
class QLabel;
class QMdiArea;
class QMenu;

// The main window: the level windows in an MDI area, the menus, toolbars and shortcuts, the entity
// list, and the status bar with its panes. Commands go from the active level window's view to its
// document and then to this window. It is the shell that documents and their controllers talk to
// and the document framework's windows.
class CframeMain : public QMainWindow,
                   public DocumentShell,
                   public FrameworkUi,
                   public PanelHost,
                   public CommandTarget {
    Q_OBJECT

public:
    explicit CframeMain(const EditorServices& services, QWidget* parent = nullptr);
    ~CframeMain() override;

    DocumentFramework& Framework() { return *framework; }
    CommandActions& Actions() { return *actions; }
    const CommandRouter& Router() const { return router; }
    QMdiArea* MdiArea() const { return mdiArea; }

    CframeChild* ActiveChild() const;
    CviewLevel* ActiveView() const;
    CdocMain* GetActiveDocument() const override;
    // The level windows of a document, in the order they were opened.
    std::vector<CframeChild*> ChildrenOf(const CdocMain& document) const;

    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    // The active view's popup menu, as a right click shows it.
    void FillViewPopup(QMenu& popup) const;

    // DocumentShell
    void RefreshHierarchy() override;
    void RefreshColourTextureBar() override;
    void UpdateAllViews(CdocMain& document) override;
    void SetMessageText(const std::string& text) override;
    void ResetEntityList(bool hoverOnly) override;
    void RefreshCommandStates() override;
    void ModifiedFlagChanged(CdocMain& document) override;

    // FrameworkUi
    SaveAnswer AskSaveChanges(const std::string& text) override;
    std::optional<std::string> AskSavePath(const std::string& suggestedPath) override;
    bool Confirm(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void DocumentAdded(CdocMain& document) override;
    void DocumentRemoving(CdocMain& document) override;
    void TitleChanged(CdocMain& document) override;
    void RecentFilesChanged() override;

    // CommandTarget: the tools, the drawing order, the clipboard and the commands of the program
    // as a whole.
    std::optional<CommandState> QueryCommand(int id) override;
    void OnCommand(int id) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<CommandTarget*> Chain();
    void CreateStatusBar();
    void CreateEntityList();
    void AddLevelWindow(CdocMain& document);
    void LevelWindowClosed(CframeChild* child);
    void ShowViewPopup(const QPoint& screenPoint);

    const EditorServices& services;
    RecentFileList recentFiles;
    std::unique_ptr<DocumentFramework> framework;
    CommandRouter router;
    CommandActions* actions;
    EntityClipboard clipboard;
    QMdiArea* mdiArea;
    ClistboxEntities* entityList = nullptr;
    std::vector<QLabel*> panes;
    std::map<const CdocMain*, std::unique_ptr<DocumentCommands>> documentCommands;
};
