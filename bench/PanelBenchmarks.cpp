// The panels against a 100,000-entity level: a hierarchy refresh after one change, a selection made
// in the tree with the refresh chain it starts, and opening the level until the tree shows it; with
// an X server (tests/support/with-xvfb) also the selection and the opening with a level view. Runs
// on the offscreen Qt platform, without the view, unless a display is set; run it from data/.

#include "CdialogColourTextureBar.h"
#include "CdocMain.h"
#include "ClistboxEntities.h"
#include "CrebarVertical.h"
#include "CtreeLevelHierarchy.h"
#include "CviewLevel.h"
#include "DocumentShell.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HierarchyPanel.h"
#include "LevelGenerator.h"
#include "PanelHost.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr int kEntities = 100000;

const std::string& LevelPath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "marvane-panels-bench.kv").string();
        GenerateLevel(p, kEntities);
        return p;
    }();
    return path;
}

// The main window's panels with the shell a document refreshes them through. A level view is there
// only while the benchmarks ...WithView run; otherwise UpdateAllViews only counts.
class Panels : public DocumentShell, public PanelHost {
public:
    Panels()
        : registry(EntityRegistry::Build()), tools(ToolRegistry::Build()), library(TextureLibrary::Build()) {
        list = new ClistboxEntities(*this, *registry);
        auto* hierarchy = new HierarchyPanel;
        tree = hierarchy->Tree();
        bar = new CdialogColourTextureBar(*this, *library);
        window.addDockWidget(Qt::LeftDockWidgetArea,
                             new CrebarVertical(QStringLiteral("Entities"), list, &window));
        window.addDockWidget(Qt::RightDockWidgetArea,
                             new CrebarVertical(QStringLiteral("Hierarchy"), hierarchy, &window));
        auto* barBand = new QToolBar(QStringLiteral("Colour and texture"), &window);
        barBand->addWidget(bar);
        window.addToolBar(Qt::BottomToolBarArea, barBand);
        window.setCentralWidget(new QWidget);
        window.resize(1280, 1000);
        window.show();
        QApplication::processEvents();
    }
    ~Panels() override { document.reset(); }

    void Open() {
        document = std::make_unique<CdocMain>(*registry, *library, *this, EditController::Factory(*tools));
        active = document.get();
        if (!document->OnOpenDocument(LevelPath()) || document->GetEntityCount() != kEntities) {
            std::abort();
        }
    }
    // What the user sees after a refresh, painted now: the tree's rows on screen, and the bar.
    void PaintTree() { tree->viewport()->repaint(); }
    void Paint() {
        PaintTree();
        bar->repaint();
    }
    EditController& Controller() { return *EditController::Of(*document); }
    // The level view goes at once, before the level it shows can.
    void RemoveView() {
        delete window.takeCentralWidget();
        window.setCentralWidget(new QWidget);
        view = nullptr;
    }

    CdocMain* GetActiveDocument() const override { return active; }
    void RefreshHierarchy() override { tree->Refresh(active); }
    void RefreshColourTextureBar() override { bar->UpdateFromCurrentEntity(); }
    void UpdateAllViews(CdocMain&) override {
        ++viewUpdates;
        if (view != nullptr) {
            view->OnUpdate();
        }
    }
    void SetMessageText(const std::string&) override {}
    void ResetEntityList(bool hoverOnly) override { list->ResetEntityList(hoverOnly); }
    void RefreshCommandStates() override {}
    void ModifiedFlagChanged(CdocMain&) override {}

    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    std::unique_ptr<TextureLibrary> library;
    QMainWindow window;
    ClistboxEntities* list;
    CtreeLevelHierarchy* tree;
    CdialogColourTextureBar* bar;
    CviewLevel* view = nullptr;
    std::unique_ptr<CdocMain> document;
    CdocMain* active = nullptr;
    int viewUpdates = 0;
};

// Made in main, so that the widgets go before the application object does.
Panels* shared = nullptr;

Panels& Shared() {
    if (!shared->document) {
        shared->Open();
    }
    return *shared;
}

void BM_OpenLevelToTree(benchmark::State& state) {
    Panels& panels = Shared();
    for (auto _ : state) {
        panels.Open();
        panels.Paint();
        state.PauseTiming();
        if (panels.tree->Model().EntityCount() != kEntities) {
            state.SkipWithError("the tree does not show the level");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLevelToTree)->Unit(benchmark::kMillisecond)->Iterations(5);

// Typing a name into the tree's filter box, one keystroke a step, until the tree shows the result:
// "r", "ro", "roa", "road", "road1", then back to an empty box. Reports the slowest keystroke.
void BM_FilterKeystroke(benchmark::State& state) {
    Panels& panels = Shared();
    QLineEdit* box = panels.tree->FilterBox();
    const QString typed = QStringLiteral("road1");
    int step = 0;
    double slowest = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int length = step % (typed.size() + 1);
        box->setText(typed.left(length));
        panels.PaintTree();
        slowest = std::max(
            slowest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++step;
    }
    box->clear();
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(60);

// Counts the frames a widget paints.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

// A tool moved the selected entity, half way down the list: the tree refreshes and repaints the
// whole of its page.
void BM_RefreshAfterOneEntityChanged(benchmark::State& state) {
    Panels& panels = Shared();
    Entity* entity = panels.document->GetEntityAt(kEntities / 2);
    panels.Controller().SelectEntity(entity);
    panels.Paint();
    double x = 0.0;
    for (auto _ : state) {
        entity->SetPoint({x += 1.0, 0.0, 0.0}, 0);
        panels.document->EntityChanged(*entity);
        panels.tree->Refresh(panels.document.get());
        panels.PaintTree();
    }
}
BENCHMARK(BM_RefreshAfterOneEntityChanged)->Unit(benchmark::kMicrosecond);

// Select All and then Select None on the whole level, each with the tree refreshed and painted: the
// time is that of the pair.
void BM_SelectAllAndNoneWithTree(benchmark::State& state) {
    Panels& panels = Shared();
    panels.Paint();
    for (auto _ : state) {
        panels.Controller().SelectAll();
        panels.tree->Refresh(panels.document.get());
        panels.PaintTree();
        panels.Controller().SelectNone();
        panels.tree->Refresh(panels.document.get());
        panels.PaintTree();
    }
    state.counters["entities"] = panels.document->GetEntityCount();
}
BENCHMARK(BM_SelectAllAndNoneWithTree)->Unit(benchmark::kMillisecond);

// The same, with the tree painting what the change and the refresh marked for painting, when the
// window gets round to it, as it does in the program.
void BM_RefreshAfterOneEntityChangedPaintingWhatChanged(benchmark::State& state) {
    Panels& panels = Shared();
    Entity* entity = panels.document->GetEntityAt(kEntities / 2);
    panels.Controller().SelectEntity(entity);
    panels.Paint();
    PaintCounter painted;
    panels.tree->viewport()->installEventFilter(&painted);
    double x = 0.0;
    for (auto _ : state) {
        entity->SetPoint({x += 1.0, 0.0, 0.0}, 0);
        panels.document->EntityChanged(*entity);
        panels.tree->Refresh(panels.document.get());
        const int before = painted.paints;
        QApplication::processEvents();
        if (painted.paints == before) {
            state.SkipWithError("the refresh painted nothing");
            break;
        }
    }
    panels.tree->viewport()->removeEventFilter(&painted);
}
BENCHMARK(BM_RefreshAfterOneEntityChangedPaintingWhatChanged)->Unit(benchmark::kMicrosecond);

// "Move to top" and "Move to bottom" in turn on the selected entity: the document's whole refresh,
// the tree following the move row by row.
void BM_RefreshAfterDrawingOrderChange(benchmark::State& state) {
    Panels& panels = Shared();
    panels.Controller().SelectEntity(panels.document->GetEntityAt(kEntities / 2));
    bool top = true;
    for (auto _ : state) {
        panels.document->ChangeDrawingOrder(top ? MoveToTop : MoveToBottom);
        panels.Paint();
        top = !top;
    }
}
BENCHMARK(BM_RefreshAfterDrawingOrderChange)->Unit(benchmark::kMicrosecond);

// A click on one of two visible rows of the tree in turn: the controller selects the entity, the
// document refreshes the tree and the bar and asks the views to redraw, the panels repaint.
void BM_SelectInTree(benchmark::State& state) {
    Panels& panels = Shared();
    QWidget* viewport = panels.tree->viewport();
    const int rowHeight = panels.tree->RowHeight();
    int row = 3;
    for (auto _ : state) {
        const QPointF at(40, row * rowHeight + rowHeight / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QApplication::sendEvent(viewport, &release);
        panels.Paint();
        row = row == 3 ? 6 : 3;
    }
    if (panels.Controller().GetCurrentEntity() == nullptr) {
        state.SkipWithError("the click selected nothing");
    }
}
BENCHMARK(BM_SelectInTree)->Unit(benchmark::kMicrosecond);

// As BM_SelectInTree, with a level view of the level in the window: everything the click sets off
// runs, until the view has painted its new frame. The view shows the level around its origin.
void BM_SelectInTreeWithView(benchmark::State& state) {
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        state.SkipWithError("a level view needs an X server");
        return;
    }
    Panels& panels = Shared();
    // Every click below then chooses another entity than the one selected.
    panels.Controller().SelectEntity(nullptr);
    panels.view = new CviewLevel(*panels.document);
    panels.window.setCentralWidget(panels.view);
    PaintCounter frames;
    panels.view->installEventFilter(&frames);
    const auto waitForFrame = [&] {
        const int before = frames.paints;
        for (int i = 0; i < 1000 && frames.paints == before; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return frames.paints > before;
    };
    panels.view->OnUpdate();
    if (!waitForFrame() || !panels.view->ContextError().isEmpty()) {
        state.SkipWithError("the level view did not draw");
    }
    QWidget* viewport = panels.tree->viewport();
    const int rowHeight = panels.tree->RowHeight();
    int row = 3;
    for (auto _ : state) {
        const QPointF at(40, row * rowHeight + rowHeight / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QApplication::sendEvent(viewport, &release);
        if (!waitForFrame()) {
            state.SkipWithError("the click drew no frame");
            break;
        }
        row = row == 3 ? 6 : 3;
    }
    panels.RemoveView();
}
BENCHMARK(BM_SelectInTreeWithView)->Unit(benchmark::kMillisecond);

// Opening the level into a level view, as the program does: the level is read and the tree
// refreshed, then the window paints until the view has drawn its first frame and the tree its rows.
void BM_OpenLevelToTreeWithView(benchmark::State& state) {
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        state.SkipWithError("a level view needs an X server");
        return;
    }
    Panels& panels = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        panels.RemoveView();
        panels.active = nullptr;
        panels.document.reset();
        QApplication::processEvents();
        state.ResumeTiming();
        panels.Open();
        panels.view = new CviewLevel(*panels.document);
        PaintCounter frames;
        PaintCounter rows;
        panels.view->installEventFilter(&frames);
        panels.tree->viewport()->installEventFilter(&rows);
        panels.window.setCentralWidget(panels.view);
        panels.view->OnUpdate();
        for (int i = 0; i < 1000 && (frames.paints == 0 || rows.paints == 0); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        panels.tree->viewport()->removeEventFilter(&rows);
        if (frames.paints == 0 || rows.paints == 0) {
            state.SkipWithError("the window did not paint the level");
            break;
        }
    }
    panels.RemoveView();
}
BENCHMARK(BM_OpenLevelToTreeWithView)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Panels panels;
        shared = &panels;
        benchmark::RunSpecifiedBenchmarks();
        shared = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
