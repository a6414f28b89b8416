#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "HeadlessShell.h"
#include "HistorySteps.h"
#include "LevelGenerator.h"
#include "OpenedLevel.h"
#include "Road.h"
#include "Tool.h"
#include "ToolView.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

// One level of the generated size, opened once and shared by the benchmarks; each leaves it as it
// found it (every step it adds is undone and its history emptied).
struct Level : OpenedLevel {

    // A committed Translate drag of the entity at position.
    void Drag(int position) {
        EditController& controller = Controller();
        Entity* entity = document->GetEntityAt(position);
        controller.SelectTool(CommandTranslate);
        controller.SelectEntity(entity);
        controller.StartTool();
        controller.GetTool()->Begin({100, 100}, {100, 100}, entity->GetPivot(), &view, entity);
        controller.GetTool()->Track({130, 90}, entity->GetPivot() + Vector3(30, 10, 0), 0);
        controller.EndTool(false);
    }
    // Undoes every step; the next step discards them.
    void Rewind() { document->GoToStep(0); }
};

Level& Shared() {
    static Level level;
    return level;
}

// Each iteration undoes the step, then redoes it: the time is that of the pair.
void UndoRedo(benchmark::State& state, Level& level) {
    for (auto _ : state) {
        level.document->Undo();
        level.document->Redo();
    }
    state.counters["entities"] = level.document->GetEntityCount();
    level.document->GoToStep(0);
}

int Middle() {
    return Shared().document->GetEntityCount() / 2;
}

void BM_UndoRedoDrag(benchmark::State& state) {
    Level& level = Shared();
    level.Drag(Middle());
    UndoRedo(state, level);
}
BENCHMARK(BM_UndoRedoDrag)->Unit(benchmark::kMicrosecond);

// Delete and paste change the list at the top by default, where the most positions move.
void BM_UndoRedoDelete(benchmark::State& state) {
    Level& level = Shared();
    const int position = static_cast<int>(state.range(0) == 0 ? 0 : Middle());
    level.Controller().SelectEntity(level.document->GetEntityAt(position));
    level.document->DeleteSelected();
    UndoRedo(state, level);
}
BENCHMARK(BM_UndoRedoDelete)->Arg(0)->Arg(1)->ArgNames({"middle"})->Unit(benchmark::kMicrosecond);

// What the first reader of the pick indices after such a change (the next pick, the hierarchy)
// pays once: bringing the indices below the top up to date.
void BM_RenumberStaleIndicesAfterTopUndo(benchmark::State& state) {
    Level& level = Shared();
    level.Controller().SelectEntity(level.document->GetEntityAt(0));
    level.document->DeleteSelected();
    for (auto _ : state) {
        state.PauseTiming();
        level.document->Undo();
        state.ResumeTiming();
        level.document->RenumberStaleIndices();
        state.PauseTiming();
        level.document->Redo();
        level.document->RenumberStaleIndices();
        state.ResumeTiming();
    }
    level.Rewind();
}
BENCHMARK(BM_RenumberStaleIndicesAfterTopUndo)->Unit(benchmark::kMicrosecond);

void BM_UpdateIndices(benchmark::State& state) {
    Level& level = Shared();
    for (auto _ : state) {
        level.document->UpdateIndices();
    }
}
BENCHMARK(BM_UpdateIndices)->Unit(benchmark::kMicrosecond);

void BM_UndoRedoPaste(benchmark::State& state) {
    Level& level = Shared();
    CdocMain& document = *level.document;
    std::unique_ptr<Entity> copy = CopyEntityState(*document.GetEntityAt(Middle()));
    document.AssignNameAndNumber(*copy);
    document.Apply(MakeInsertionStep("Paste", 0, std::move(copy)));
    UndoRedo(state, level);
}
BENCHMARK(BM_UndoRedoPaste)->Unit(benchmark::kMicrosecond);

void BM_UndoRedoOrderMove(benchmark::State& state) {
    Level& level = Shared();
    level.Controller().SelectEntity(level.document->GetEntityAt(Middle()));
    level.document->ChangeDrawingOrder(static_cast<OrderMove>(state.range(0)));
    UndoRedo(state, level);
}
BENCHMARK(BM_UndoRedoOrderMove)
    ->Arg(MoveUp)
    ->Arg(MoveDown)
    ->Arg(MoveToTop)
    ->ArgNames({"move"})
    ->Unit(benchmark::kMicrosecond);

void BM_Flip(benchmark::State& state) {
    Level& level = Shared();
    for (auto _ : state) {
        level.document->FlipHorizontal();
        state.PauseTiming();
        level.document->Undo();
        state.ResumeTiming();
    }
    level.Rewind();
}
BENCHMARK(BM_Flip)->Unit(benchmark::kMillisecond);

void BM_UndoFlip(benchmark::State& state) {
    Level& level = Shared();
    level.document->FlipHorizontal();
    for (auto _ : state) {
        level.document->Undo();
        state.PauseTiming();
        level.document->Redo();
        state.ResumeTiming();
    }
    state.counters["kept pivots KB"] = static_cast<double>(level.document->History().Bytes()) / 1024.0;
    level.Rewind();
}
BENCHMARK(BM_UndoFlip)->Unit(benchmark::kMillisecond);

// 1,000 committed drags of one 100-point road: what the history holds, as it counts and as the
// allocator sees it.
void BM_HistoryOf1000Drags(benchmark::State& state) {
    Level& level = Shared();
    CdocMain& document = *level.document;
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<Road>();
        for (int i = 0; i < 100; ++i) {
            road->InsertPoint({i * 10.0, (i % 7) * 5.0, 0}, -1);
        }
        road->RecalculatePivot();
        document.AssignNameAndNumber(*road);
        document.InsertEntity(0, std::move(road));
        level.Rewind();
        // One drag first, so that the steps it discards are gone before counting.
        level.Drag(0);
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            level.Drag(0);
        }
        state.PauseTiming();
        state.counters["history MB"] =
            static_cast<double>(document.History().Bytes() - document.History().Step(0).Bytes()) / (1 << 20);
        state.counters["allocated MB"] = static_cast<double>(mallinfo2().uordblks - before) / (1 << 20);
        state.counters["steps"] = document.History().Count() - 1;
        level.Rewind();
        document.TakeEntity(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryOf1000Drags)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
