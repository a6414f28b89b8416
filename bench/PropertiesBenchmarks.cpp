// The Properties panel's work on large selections: the shared and mixed fields of 100,000 selected
// entities (target: under 50 ms), and the panel filled for an entity of 10,000 control points
// (target: under 30 ms). Runs on the offscreen Qt platform unless a display is set.

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HeadlessShell.h"
#include "PropertiesPanel.h"
#include "SelectionProperties.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// 100,000 entities of every kind, each with its own place, colour and width.
std::vector<std::unique_ptr<Entity>> MixedEntities(int count) {
    const std::unique_ptr<EntityRegistry> registry = EntityRegistry::Build("no-icons");
    const char* kinds[] = {"Road", "Tree", "Sign", "Building", "KVPolygon"};
    std::vector<std::unique_ptr<Entity>> entities;
    entities.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto entity = registry->CreateEntity(kinds[i % 5]);
        const double x = (i % 1000) * 100.0;
        const double y = (i / 1000) * 100.0;
        const int points = i % 5 == 0 ? 7 : i % 5 == 4 ? 5 : 2;
        for (int p = 0; p < points; ++p) {
            entity->InsertPoint({x + p * 10.0, y + (p % 2) * 10.0, 0.0}, -1);
        }
        entity->RecalculatePivot();
        entity->SetColour({(i % 7) / 7.0, 0.5, 0.25});
        entities.push_back(std::move(entity));
    }
    return entities;
}

void BM_SharedFieldsOf100000(benchmark::State& state) {
    const auto entities = MixedEntities(100000);
    std::vector<Entity*> selection;
    for (const auto& e : entities) {
        selection.push_back(e.get());
    }
    for (auto _ : state) {
        SelectionProperties properties = ComputeSelectionProperties(selection);
        benchmark::DoNotOptimize(properties);
    }
}
BENCHMARK(BM_SharedFieldsOf100000)->Unit(benchmark::kMillisecond);

// Selecting, in turn, two roads of 10,000 points each, with the panel shown: every iteration fills
// the panel and its point table anew and paints it.
void BM_FillPanelFor10000Points(benchmark::State& state) {
    const std::unique_ptr<EntityRegistry> registry = EntityRegistry::Build("no-icons");
    const std::unique_ptr<ToolRegistry> tools = ToolRegistry::Build();
    TextureLibrary library;
    HeadlessShell shell;
    CdocMain document(*registry, library, shell, EditController::Factory(*tools));
    document.OnNewDocument();
    Entity* roads[2];
    for (Entity*& road : roads) {
        auto entity = registry->CreateEntity("Road");
        for (int p = 0; p < 10000; ++p) {
            entity->InsertPoint({p * 3.0, (p % 3) * 7.0, 0.0}, -1);
        }
        entity->RecalculatePivot();
        document.AssignNameAndNumber(*entity);
        road = document.InsertEntity(0, std::move(entity));
    }
    PropertiesPanel panel(library);
    panel.resize(400, 800);
    panel.show();
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state) {
        EditController::Of(document)->SelectEntity(roads[turn ^= 1]);
        panel.Refresh(&document);
        panel.repaint();
        panel.PointTable()->viewport()->repaint();
    }
}
BENCHMARK(BM_FillPanelFor10000Points)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
