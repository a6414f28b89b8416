#pragma once

#include "DocumentShell.h"
#include "PanelHost.h"

#include <QMainWindow>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class CdialogColourTextureBar;
class CdocMain;
class CframeChild;
class ClistboxEntities;
class CrebarVertical;
class CtreeLevelHierarchy;
class CviewLevel;
class EditorServices;
class QLabel;
class QMdiArea;
class QMenu;

// The main window: the level windows in an MDI area, the entity list and the hierarchy in the side
// panels, the colour and texture bar, the menus and keyboard shortcuts, the status bar with its
// panes, and the command routing from the active view to its document and to this window. It is
// the shell that documents and their controllers talk to.
class CframeMain : public QMainWindow, public DocumentShell, public PanelHost {
    Q_OBJECT

public:
    explicit CframeMain(const EditorServices& services, QWidget* parent = nullptr);
    ~CframeMain() override;

    // A new empty level in a new level window; null when it could not be made.
    CdocMain* NewLevel();
    // Opens the level file in a new level window; false, with a message shown, when it cannot be read.
    bool OpenLevel(const QString& path);
    // Saves the level to its file, or asks for one when it has none; false when it was not saved.
    bool SaveLevel(CdocMain& document);
    bool SaveLevelAs(CdocMain& document);

    CframeChild* ActiveChild() const;
    CviewLevel* ActiveView() const;
    CdocMain* GetActiveDocument() const override;
    QMdiArea* MdiArea() const { return mdiArea; }

    // Carries out a command as the menus, the popup menu and the shortcuts do: the active view
    // first, then its document, then this window. A command that is disabled now is not carried
    // out. Returns whether it was.
    bool OnCommand(int commandId);
    // The menu action of a command id, or null.
    QAction* CommandAction(int commandId) const;
    // Evaluates the enabled states and check marks of every command again.
    void UpdateCommandStates();
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    // The popup menu of the active view, as it is shown at a right click.
    void BuildViewPopup(QMenu& popup) const;

    // DocumentShell
    void RefreshHierarchy() override;
    void RefreshColourTextureBar() override;
    void UpdateAllViews(CdocMain& document) override;
    void SetMessageText(const std::string& text) override;
    void ResetEntityList(bool hoverOnly) override;
    void RefreshCommandStates() override;
    void ModifiedFlagChanged(CdocMain& document) override;

private:
    // One open level and the file it belongs to.
    struct Level {
        std::unique_ptr<CdocMain> document;
        QString path;
        QString title;
    };

    QAction* AddCommand(QMenu* menu, int commandId, const QString& text, bool checkable = false);
    void AddShortcut(int commandId, std::initializer_list<QKeySequence> keys);
    void CreateMenus();
    void CreateShortcuts();
    void CreateStatusBar();
    void CreatePanels();
    CframeChild* AddLevelWindow(Level& level);
    void LevelWindowClosed(CframeChild* child);
    void ShowViewPopup(const QPoint& screenPoint);
    bool RouteToDocument(CdocMain& document, int commandId);
    bool RouteToFrame(int commandId);
    bool IsEnabled(int commandId) const;
    Level* LevelOf(const CdocMain& document);
    void UpdateTitles(const CdocMain& document);

    const EditorServices& services;
    QMdiArea* mdiArea;
    std::vector<QLabel*> panes;
    ClistboxEntities* entityList = nullptr;
    CtreeLevelHierarchy* hierarchyTree = nullptr;
    CdialogColourTextureBar* colourTextureBar = nullptr;
    CrebarVertical* leftRebar = nullptr;
    CrebarVertical* rightRebar = nullptr;
    std::map<int, QAction*> commandActions;
    std::vector<std::unique_ptr<Level>> levels;
    int untitledCount = 0;
};
