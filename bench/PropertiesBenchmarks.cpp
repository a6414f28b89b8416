// The Properties panel's work on large selections: the shared and mixed fields of 100,000 selected
// entities (target: under 50 ms).

#include "Entity.h"
#include "EntityRegistry.h"
#include "SelectionProperties.h"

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

} // namespace

BENCHMARK_MAIN();
