#pragma once

#include "CdialogColourTextureBar.h"
#include "CdocMain.h"
#include "ClistboxEntities.h"
#include "CrebarVertical.h"
#include "CtreeLevelHierarchy.h"
#include "DocumentShell.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HierarchyPanel.h"
#include "PanelHost.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

// Stands in for a level view: the pointer moving over it clears the entity list's hover frame.
class FakeLevelView : public QWidget {
public:
    explicit FakeLevelView(DocumentShell& shell_) : shell(shell_) {
        // Without tracking, Qt sends move events only while a button is held, and plain hovering
        // would not reach ResetEntityList.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(400, 300);
    }

protected:
    void mouseMoveEvent(QMouseEvent*) override { shell.ResetEntityList(true); }
    void mousePressEvent(QMouseEvent*) override { setFocus(Qt::MouseFocusReason); }

private:
    DocumentShell& shell;
};

// A main window with the three panels around a stand-in level view, and the shell the documents
// talk to: refreshes go to the panels, and Enter (Return or keypad Enter) is the window's finish
// command, which finishes the entity being placed.
class PanelHarness : public DocumentShell, public PanelHost {
public:
    explicit PanelHarness(const std::string& iconFolder = "icons")
        : registry(EntityRegistry::Build(iconFolder)), tools(ToolRegistry::Build()),
          library(TextureLibrary::Build()) {
        list = new ClistboxEntities(*this, *registry);
        auto* hierarchy = new HierarchyPanel;
        tree = hierarchy->Tree();
        bar = new CdialogColourTextureBar(*this, *library);
        left = new CrebarVertical(QStringLiteral("Entities"), list, &window);
        right = new CrebarVertical(QStringLiteral("Hierarchy"), hierarchy, &window);
        window.addDockWidget(Qt::LeftDockWidgetArea, left);
        window.addDockWidget(Qt::RightDockWidgetArea, right);
        QObject::connect(left, &CrebarVertical::pointerOutsidePanelWindow, [this] { ResetEntityList(true); });
        QObject::connect(right, &CrebarVertical::pointerOutsidePanelWindow,
                         [this] { ResetEntityList(true); });
        auto* central = new QWidget;
        view = new FakeLevelView(*this);
        view->setParent(central);
        bar->setParent(central);
        central->setMinimumSize(600, 400);
        view->setGeometry(0, 0, 600, 340);
        bar->setGeometry(0, 350, 600, bar->sizeHint().height());
        window.setCentralWidget(central);
        enterCommand = new QAction(QStringLiteral("Enter"), &window);
        enterCommand->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                    QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)});
        window.addAction(enterCommand);
        QObject::connect(enterCommand, &QAction::triggered, [this] {
            ++enterCommands;
            if (active != nullptr && EditController::Of(*active) != nullptr) {
                EditController::Of(*active)->EndCreate(false);
            }
        });
        window.resize(1000, 600);
    }

    ~PanelHarness() override {
        // Cleared first, so that a refresh asked for while the documents are destroyed sees null
        // instead of a dying document. The window and its panels still exist at this point.
        active = nullptr;
        documents.clear();
    }

    bool Show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowActive(&window);
    }

    // A new empty level, made the active one.
    CdocMain& NewDocument() {
        // The unique_ptr keeps each document at a fixed address while the vector grows, so active
        // and references returned earlier stay valid.
        documents.push_back(
            std::make_unique<CdocMain>(*registry, *library, *this, EditController::Factory(*tools)));
        active = documents.back().get();
        // Called after active is set, so that refreshes it triggers reach the new document and not
        // the previous one.
        active->OnNewDocument();
        return *active;
    }
    // Needs an earlier NewDocument, as active is dereferenced unchecked.
    EditController& Controller() { return *EditController::Of(*active); }

    // Adds a finished entity of the kind with the given points, as placing it in a view does.
    Entity* Place(const std::string& kind, const std::vector<Vector3>& points) {
        Controller().BeginCreate(kind);
        for (const Vector3& p : points) {
            Controller().GetCurrentEntity()->InsertPoint(p, -1);
        }
        // Read before EndCreate, because with continuous adding the current entity afterwards is
        // the next one being placed.
        Entity* entity = Controller().GetCurrentEntity();
        Controller().EndCreate(false);
        return entity;
    }

    // What the screen shows at a point of widget: read back from the X server, not re-rendered.
    static QRgb ScreenPixel(QWidget* widget, QPoint point) {
        const QPoint global = widget->mapToGlobal(point);
        // Window id 0 stands for the whole screen, so another window lying over the widget would
        // be in the pixel too.
        const QImage image = widget->screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
        return image.pixel(0, 0) & 0xFFFFFF;
    }

    CdocMain* GetActiveDocument() const override { return active; }
    void RefreshHierarchy() override {
        ++hierarchyRefreshes;
        tree->Refresh(active);
    }
    void RefreshColourTextureBar() override { bar->UpdateFromCurrentEntity(); }
    void UpdateAllViews(CdocMain&) override { ++viewUpdates; }
    void SetMessageText(const std::string& text) override { message = text; }
    void ResetEntityList(bool hoverOnly) override { list->ResetEntityList(hoverOnly); }
    void RefreshCommandStates() override {}
    void ModifiedFlagChanged(CdocMain&) override {}

    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    std::unique_ptr<TextureLibrary> library;
    // Declared after the registry and the library, so the window and the widgets parented to it
    // are destroyed before the objects the panels were given.
    QMainWindow window;
    ClistboxEntities* list;
    CtreeLevelHierarchy* tree;
    CdialogColourTextureBar* bar;
    CrebarVertical* left;
    CrebarVertical* right;
    FakeLevelView* view;
    QAction* enterCommand;
    int enterCommands = 0;
    int hierarchyRefreshes = 0;
    int viewUpdates = 0;
    std::string message;
    std::vector<std::unique_ptr<CdocMain>> documents;
    CdocMain* active = nullptr;
};

// Rgb(255, 0, 0) gives 0xFF0000: qRgb sets the alpha byte to 0xFF, and the mask removes it as
// ScreenPixel does, so the two compare equal.
inline QRgb Rgb(int r, int g, int b) {
    return qRgb(r, g, b) & 0xFFFFFF;
}
