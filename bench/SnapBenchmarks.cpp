#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"
#include "Entity.h"
#include "EntitySnap.h"
#include "HistorySteps.h"
#include "OpenedLevel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

OpenedLevel& Shared() {
    static OpenedLevel level;
    return level;
}

// Indexing the level's snap targets afresh, as the first snap after opening does; with what the
// index holds.
void BM_SnapIndexBuild(benchmark::State& state) {
    OpenedLevel& level = Shared();
    std::size_t bytes = 0;
    for (auto _ : state) {
        EntitySnap snap(*level.document);
        benchmark::DoNotOptimize(snap.Find({0, 0, 0}, 10.0));
        bytes = snap.Bytes();
    }
    const double entities = level.document->GetEntityCount();
    state.counters["entities"] = entities;
    state.counters["index_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["bytes_per_entity"] = static_cast<double>(bytes) / entities;
}
BENCHMARK(BM_SnapIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// The search of one pointer movement, at a zoom given in ten-thousandths (10000: one unit a pixel;
// 50: the generated level fitted into about 1,000 pixels; 1: the least zoom, where the ten pixels
// reach across the level): at random places of the level (Anywhere) or within a few pixels of a
// random entity's point (NearATarget).
void SnapMovement(benchmark::State& state, bool nearTarget) {
    OpenedLevel& level = Shared();
    EntitySnap& snap = level.Controller().Snap();
    const double zoom = static_cast<double>(state.range(0)) / 10000.0;
    const double radius = 10.0 / zoom;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> anywhere(-100000.0, 100000.0);
    std::uniform_real_distribution<double> pixels(-5.0, 5.0);
    std::uniform_int_distribution<int> entity(0, level.document->GetEntityCount() - 1);
    std::vector<Vector3> points(4096);
    for (Vector3& p : points) {
        if (nearTarget) {
            const Entity& e = *level.document->GetEntityAt(entity(random));
            p = e.GetPoint(0) + Vector3(pixels(random) / zoom, pixels(random) / zoom, 0.0);
        } else {
            p = {anywhere(random), anywhere(random), 0.0};
        }
    }
    snap.Find({0, 0, 0}, 1.0);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto target = snap.Find(points[i++ % points.size()], radius);
        found += target.has_value() ? 1 : 0;
        benchmark::DoNotOptimize(target);
    }
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(i);
}
void BM_SnapMovementAnywhere(benchmark::State& state) {
    SnapMovement(state, false);
}
void BM_SnapMovementNearATarget(benchmark::State& state) {
    SnapMovement(state, true);
}
BENCHMARK(BM_SnapMovementAnywhere)->Arg(10000)->Arg(50)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapMovementNearATarget)->Arg(10000)->Arg(50)->Arg(1)->Unit(benchmark::kMicrosecond);

// A search after range(0) entities were moved by one step (as a drag of a selection leaves them),
// with the first search after the change, which indexes them apart, timed on its own.
void BM_SnapMovementAfterChanges(benchmark::State& state) {
    OpenedLevel& level = Shared();
    EntitySnap& snap = level.Controller().Snap();
    snap.Find({0, 0, 0}, 1.0);
    std::vector<Entity*> moved;
    for (int i = 0; i < state.range(0); ++i) {
        moved.push_back(level.document->GetEntityAt(i * 7));
    }
    level.document->Apply(MakeTranslationStep("Move", moved, {25, 25, 0}));
    const auto first = std::chrono::steady_clock::now();
    snap.Find({0, 0, 0}, 10.0);
    const double firstMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> anywhere(-100000.0, 100000.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(snap.Find({anywhere(random), anywhere(random), 0.0}, 10.0));
    }
    state.counters["changed"] = static_cast<double>(snap.ChangedEntities());
    state.counters["first_search_ms"] = firstMs;
    level.document->Undo();
}
BENCHMARK(BM_SnapMovementAfterChanges)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// One movement of a Translate drag of a road at one unit a pixel, snapping by each of its points,
// alone or with the range(0) entities above it selected too (the selection moving by the road's
// offset and never snapped to): the whole movement, the entities' recomputation included.
void BM_SnapTranslateMovement(benchmark::State& state) {
    OpenedLevel& level = Shared();
    EditController& controller = level.Controller();
    const int above = static_cast<int>(state.range(0));
    Entity* road = nullptr;
    for (int i = above; road == nullptr || road->GetPointCount() < 10; ++i) {
        road = level.document->GetEntityAt(i);
        road = road->GetClassName() == std::string("Road") ? road : nullptr;
    }
    std::vector<Entity*> selected{road};
    for (int i = 0; i < above; ++i) {
        selected.push_back(level.document->GetEntityAt(i));
    }
    controller.SelectTool(CommandTranslate);
    controller.SelectEntities(selected, road, false);
    const Vector3 start = road->GetPoint(0);
    controller.StartTool();
    controller.BeginTool({100, 100}, {100, 100}, start, level.view, *road);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> offset(-300.0, 300.0);
    std::size_t snapped = 0, movements = 0;
    for (auto _ : state) {
        const Vector3 d{offset(random), offset(random), 0.0};
        benchmark::DoNotOptimize(
            controller.TrackTool({130, 90}, start + d, 0, EditController::DragSnapping{d, 10.0}));
        snapped += controller.ToolSnap() != nullptr ? 1 : 0;
        ++movements;
    }
    controller.EndTool(true);
    controller.SelectNone();
    state.counters["points"] = road->GetPointCount();
    state.counters["selected"] = static_cast<double>(selected.size());
    state.counters["snapped_share"] = static_cast<double>(snapped) / static_cast<double>(movements);
}
BENCHMARK(BM_SnapTranslateMovement)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
