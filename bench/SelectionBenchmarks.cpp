#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "HeadlessShell.h"
#include "LevelGenerator.h"
#include "OpenedLevel.h"
#include "ToolView.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The generated level, opened once and shared; each benchmark leaves it as it found it.
struct Level : OpenedLevel {
    // The first count entities from the top selected, the first of them current.
    void SelectTop(int count) {
        std::vector<Entity*> entities;
        for (int i = 0; i < count && i < document->GetEntityCount(); ++i) {
            entities.push_back(document->GetEntityAt(i));
        }
        Controller().SelectEntities(entities, entities.front(), false);
    }
};

Level& Shared() {
    static Level level;
    return level;
}

// A Select All and a Select None: the time is that of the pair.
void BM_SelectAllThenNone(benchmark::State& state) {
    Level& level = Shared();
    EditController& controller = level.Controller();
    for (auto _ : state) {
        controller.SelectAll();
        benchmark::DoNotOptimize(controller.SelectionCount());
        controller.SelectNone();
    }
    state.counters["entities"] = level.document->GetEntityCount();
}
BENCHMARK(BM_SelectAllThenNone)->Unit(benchmark::kMillisecond);

// One movement of a Translate drag of the selection: every selected entity recomputed from the
// places it had at the press.
void BM_TranslateMovement(benchmark::State& state) {
    Level& level = Shared();
    EditController& controller = level.Controller();
    level.SelectTop(static_cast<int>(state.range(0)));
    controller.SelectTool(CommandTranslate);
    Entity* pressed = controller.GetCurrentEntity();
    const Vector3 start = pressed->GetPivot();
    controller.StartTool();
    controller.BeginTool({100, 100}, {100, 100}, start, level.view, *pressed);
    double dx = 0.0;
    for (auto _ : state) {
        dx = dx == 25.0 ? 50.0 : 25.0;
        controller.TrackTool({130, 90}, start + Vector3(dx, 10, 0), 0);
    }
    controller.EndTool(false);
    const LevelHistory& history = level.document->History();
    state.counters["selected"] = static_cast<double>(state.range(0));
    // What the drag's step keeps.
    state.counters["step_bytes"] = static_cast<double>(history.Step(history.Index() - 1).Bytes());
    level.document->Undo();
    controller.SelectNone();
}
BENCHMARK(BM_TranslateMovement)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Undo then redo of one Translate drag of 100,000 entities: the time is that of the pair.
void BM_UndoRedoTranslate(benchmark::State& state) {
    Level& level = Shared();
    EditController& controller = level.Controller();
    level.SelectTop(100000);
    controller.SelectTool(CommandTranslate);
    Entity* pressed = controller.GetCurrentEntity();
    const Vector3 start = pressed->GetPivot();
    controller.StartTool();
    controller.BeginTool({100, 100}, {100, 100}, start, level.view, *pressed);
    controller.TrackTool({130, 90}, start + Vector3(25, 10, 0), 0);
    controller.EndTool(false);
    for (auto _ : state) {
        level.document->Undo();
        level.document->Redo();
    }
    level.document->Undo();
    controller.SelectNone();
}
BENCHMARK(BM_UndoRedoTranslate)->Unit(benchmark::kMillisecond);

// Delete of the whole level selected, then its undo: the time is that of the pair.
void BM_DeleteAllAndUndo(benchmark::State& state) {
    Level& level = Shared();
    EditController& controller = level.Controller();
    for (auto _ : state) {
        controller.SelectAll();
        level.document->DeleteSelected();
        level.document->Undo();
    }
    state.counters["entities"] = level.document->GetEntityCount();
    controller.SelectNone();
}
BENCHMARK(BM_DeleteAllAndUndo)->Unit(benchmark::kMillisecond)->Iterations(2);

// Delete of every tenth entity of the level selected (a selection scattered all over the list),
// then its undo: the time is that of the pair.
void BM_DeleteScatteredAndUndo(benchmark::State& state) {
    Level& level = Shared();
    EditController& controller = level.Controller();
    std::vector<Entity*> scattered;
    for (int i = 0; i < level.document->GetEntityCount(); i += 10) {
        scattered.push_back(level.document->GetEntityAt(i));
    }
    for (auto _ : state) {
        controller.SelectEntities(scattered, nullptr, false);
        level.document->DeleteSelected();
        level.document->Undo();
    }
    state.counters["selected"] = static_cast<double>(scattered.size());
    controller.SelectNone();
}
BENCHMARK(BM_DeleteScatteredAndUndo)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
