#pragma once

#include "CommandRouter.h"
#include "DocumentFramework.h"
#include "DocumentShell.h"
#include "EntityClipboard.h"
#include "FrameworkCommands.h"
#include "LockIndicators.h"
#include "PanelHost.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class Autosave;
class CdialogColourTextureBar;
class CdocMain;
class CframeChild;
class ClistboxEntities;
class CrebarVertical;
class CtreeLevelHierarchy;
class HistoryPanel;
class IssuesDock;
class PropertiesPanel;
class CommandActions;
class CviewLevel;
class EditController;
class DocumentCommands;
class EditorServices;
struct EditorPreferences;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QPrinter;
class RecentFileList;

// The main window: the level windows in an MDI area, the menus, toolbars and keyboard shortcuts,
// the status bar with its seven panes, the clipboard shared by all levels, and the command routing
// from the active view to its document, to this window and to the application. It is the shell
// that documents and their controllers talk to, and the document framework's windows and dialogs.
class CframeMain : public QMainWindow, public DocumentShell, public FrameworkUi, public PanelHost {
    Q_OBJECT

public:
    // printer is the application's printer, shared by every print; application is the last link
    // of the command chain (New, Open, Print Setup, About, Exit and the recent files), if any.
    CframeMain(const EditorServices& services, RecentFileList& recentFiles, QPrinter& printer,
               CommandTarget* application = nullptr, QWidget* parent = nullptr);
    ~CframeMain() override;

    // Shows the window as it was when it last closed: its place and size, and the panels and bands
    // where they were, shown or hidden. Without a kept state, or with one that cannot be read or that
    // takes a panel off its side or a band off its rebar, the window opens maximised with the panels
    // laid out as it makes them.
    void ShowWithSavedState();

    DocumentFramework& Framework() { return framework; }
    Autosave& AutosaveFiles() { return *autosave; }
    // A new empty level in a new level window; null when it could not be made.
    CdocMain* NewLevel();
    // Opens the level file in a new level window, or shows its window when it is open already;
    // false, with the reason shown, when it cannot be read.
    // The path is the file system's bytes, as the framework keeps it.
    bool OpenLevel(const std::string& path);

    CframeChild* ActiveChild() const;
    CviewLevel* ActiveView() const;
    CdocMain* GetActiveDocument() const override;
    QMdiArea* MdiArea() const { return mdiArea; }
    CommandActions& Commands() const { return *commands; }
    const EntityClipboard& Clipboard() const { return clipboard; }
    ClistboxEntities* EntityList() const { return entityList; }
    CtreeLevelHierarchy* HierarchyTree() const { return hierarchyTree; }
    HistoryPanel* History() const { return historyPanel; }
    CrebarVertical* HistoryRebar() const { return historyRebar; }
    IssuesDock* Issues() const { return issues.get(); }
    PropertiesPanel* Properties() const { return propertiesPanel; }
    CrebarVertical* PropertiesRebar() const { return propertiesRebar; }
    CdialogColourTextureBar* ColourTextureBar() const { return colourTextureBar; }
    CrebarVertical* LeftRebar() const { return leftRebar; }
    CrebarVertical* RightRebar() const { return rightRebar; }

    // Carries out a command as the menus, the popup menu and the shortcuts do; false when it is
    // disabled now or nobody handles it.
    bool OnCommand(int commandId);
    // The action of a command id, or null.
    QAction* CommandAction(int commandId) const;
    // Evaluates the enabled states and check marks of every command again, at once.
    void UpdateCommandStates();
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    // The popup menu of the active view, as it is shown at a right click.
    void BuildViewPopup(QMenu& popup);
    // Reads the lock states again into panes 4 to 6.
    void UpdateLockIndicators();

    // DocumentShell
    void RefreshHierarchy() override;
    void RefreshColourTextureBar() override;
    void UpdateAllViews(CdocMain& document) override;
    void SetMessageText(const std::string& text) override;
    void ResetEntityList(bool hoverOnly) override;
    void RefreshCommandStates() override;
    void ModifiedFlagChanged(CdocMain& document) override;
    void HistoryChanged(CdocMain& document) override;

    // FrameworkUi
    SaveAnswer AskSaveChanges(const std::string& text) override;
    std::optional<std::string> AskSavePath(const std::string& suggestedPath) override;
    bool Confirm(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void DocumentAdded(CdocMain& document) override;
    void DocumentRemoving(CdocMain& document) override;
    void TitleChanged(CdocMain& document) override;
    void RecentFilesChanged() override;
    void ShowDocument(CdocMain& document) override;
    DiskAnswer AskDiskChanged(const std::string& text) override;
    void ShowDiskBar(CdocMain& document, DiskBar bar, const std::string& text) override;
    void Saved(CdocMain& document) override;

    // The main window's own commands: tools, drawing order, clipboard, help, printing, windows,
    // the toolbar and status bar toggles.
    std::optional<CommandState> QueryFrameCommand(int id);
    void OnFrameCommand(int id);

    // None: the panels and bands are there for the window's whole life, so nothing offers to hide them.
    QMenu* createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ViewCommands;
    class FrameCommands;

    void CreateStatusBar();
    void CreatePanels();
    // The Properties panel shows the active level's selection again.
    void RefreshProperties();
    // F6 and Shift+F6: the focus goes to the next (or previous) of the active view and the panels.
    void MovePane(bool forward);
    // Looks at the level's file (null: every level's) once the current event is done.
    void NoticeDiskChangesLater(CdocMain* document);
    CframeChild* AddLevelWindow(CdocMain& document);
    bool LevelWindowMayClose(CframeChild* child);
    void LevelWindowClosed(CframeChild* child);
    // A maximised level window has gone: the one now active is maximised in its place.
    void KeepMaximised(bool maximised);
    // The level's windows in creation order; closed ones waiting for deletion only with closedToo.
    std::vector<CframeChild*> WindowsOf(const CdocMain& document, bool closedToo = false) const;
    void ShowViewPopup(const QPoint& screenPoint);
    void ArrangeIcons();
    void UpdateFrameTitle();
    // The entity list and the message pane follow the creation, if any, of the level now active.
    void FollowActiveLevel(const CdocMain* document);
    // Pane 0's message for the level's controller: what it is creating, or "Ready".
    void ShowLevelMessage(const EditController* controller);
    // An autosave failure in pane 0, or with an empty text the end of one: the level's message comes
    // back if the failure still shows.
    void ShowAutosaveFailure(const std::string& failure);
    // The Window menu lists the level windows after its commands, the active one marked.
    void UpdateWindowList();
    void Print(bool preview);
    std::vector<CommandTarget*> Chain();

    // Window/Geometry and Window/State of the settings file, written as the window closes.
    void SaveWindowState() const;
    // Every panel docked at the side it was made at, every band on its own rebar, and none hidden
    // that the View menu cannot show again.
    bool LayoutIsSound() const;

    // Tools/Pivot and View/PickInside of the settings file.
    static void LoadPreferences(EditorPreferences& preferences);
    static void SavePreferences(const EditorPreferences& preferences);
    const EditorServices& services;
    RecentFileList& recentFiles;
    CommandTarget* application;
    QPrinter& printer;
    DocumentFramework framework;
    // After the framework: it is told of every level the framework adds and removes.
    std::unique_ptr<Autosave> autosave;
    CommandRouter router;
    EntityClipboard clipboard;
    QMdiArea* mdiArea;
    CommandActions* commands;
    CrebarVertical* leftRebar = nullptr;
    CrebarVertical* rightRebar = nullptr;
    ClistboxEntities* entityList = nullptr;
    CtreeLevelHierarchy* hierarchyTree = nullptr;
    HistoryPanel* historyPanel = nullptr;
    CrebarVertical* historyRebar = nullptr;
    std::unique_ptr<IssuesDock> issues;
    PropertiesPanel* propertiesPanel = nullptr;
    CrebarVertical* propertiesRebar = nullptr;
    CdialogColourTextureBar* colourTextureBar = nullptr;
    std::vector<QLabel*> panes;
    // The panels and bands as the window makes them, and the side each panel was made at.
    QByteArray defaultLayout;
    std::map<QDockWidget*, Qt::DockWidgetArea> panelSides;
    std::vector<QAction*> windowEntries;
    LockIndicators lockIndicators;
    std::map<const CdocMain*, std::unique_ptr<DocumentCommands>> documentCommands;
    std::unique_ptr<ViewCommands> viewCommands;
    std::unique_ptr<FrameCommands> frameCommands;
    // The message the controller last set; pane 0 shows it again when a prompt goes.
    QString message = QStringLiteral("Ready");
    // The level the entity list and the message last followed; null before the first or when gone.
    const CdocMain* followedDocument = nullptr;
};
