#include "CdocMain.h"
#include "EditorServices.h"
#include "HeadlessShell.h"
#include "LevelGenerator.h"
#include "LevelText.h"
#include "Road.h"
#include "RoadMesh.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

const std::string& LevelPath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "marvane-bench-level.kv").string();
        GenerateLevel(p, BenchLevelSize());
        return p;
    }();
    return path;
}

void SetBytes(benchmark::State& state) {
    // Saving is also measured by the size of the generated file, not of the file it writes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(LevelPath())));
}

// The floor under any loader of this format: read the file, split it into lines and words and
// convert every number, building nothing.
void BM_Baseline(benchmark::State& state) {
    const std::string& path = LevelPath();
    for (auto _ : state) {
        // Sized up front so that one fread takes the whole file; the allocation is part of the
        // timed work.
        std::string text(std::filesystem::file_size(path), '\0');
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(text.data(), 1, text.size(), file);
        std::fclose(file);
        text.resize(got);
        double sum = 0.0;
        ForEachWord(text, '\n', [&](std::string_view line) {
            int position = 0;
            ForEachWord(line, ' ', [&](std::string_view word) {
                // In a line such as "Tree 255 0 0 null 1.0 2 ...", words 1 to 3 are 255 0 0, word
                // 5 is 1.0, word 6 is the point count 2 and the rest are coordinates. Words 0 and
                // 4 are text and are not converted.
                if (position == 1 || position == 2 || position == 3 || position == 6) {
                    sum += ReadInteger(word);
                } else if (position == 5 || position > 6) {
                    sum += ReadDecimal(word);
                }
                ++position;
            });
        });
        // Without a use of the sum the compiler could drop the conversions being timed.
        benchmark::DoNotOptimize(sum);
    }
    SetBytes(state);
}
BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Load(benchmark::State& state) {
    const EditorServices services;
    HeadlessShell shell;
    const std::string& path = LevelPath();
    for (auto _ : state) {
        auto document = services.NewDocument(shell);
        if (!document->OnOpenDocument(path)) {
            state.SkipWithError("the generated level did not load");
        }
        state.PauseTiming();
        state.counters["entities"] = document->GetEntityCount();
        // Destroyed here, while the timer is paused; left to the end of the scope, it would be
        // timed.
        document.reset();
        state.ResumeTiming();
    }
    SetBytes(state);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Save(benchmark::State& state) {
    const EditorServices services;
    HeadlessShell shell;
    auto document = services.NewDocument(shell);
    document->OnOpenDocument(LevelPath());
    // A separate name keeps the shared level unchanged for the other benchmarks.
    const std::string out = LevelPath() + ".saved";
    for (auto _ : state) {
        if (!document->OnSaveDocument(out)) {
            state.SkipWithError(document->GetLastError().c_str());
        }
    }
    SetBytes(state);
    std::filesystem::remove(out);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A road of ten points (three segments over some 900 units), as drawn every frame.
void BM_RoadStrip(benchmark::State& state) {
    std::vector<Vector3> points;
    for (int i = 0; i < 10; ++i) {
        // x runs from 0 to 900 while y repeats 0, 60, 120, so the strip has bends to follow.
        points.push_back(Vector3(i * 100.0, (i % 3) * 60.0, 0.0));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildRoadStrip(points, 25.0, 1.0));
    }
}
BENCHMARK(BM_RoadStrip);

// Naming and numbering N roads as they enter a level, one after another.
void BM_AssignNameAndNumber(benchmark::State& state) {
    const EditorServices services;
    HeadlessShell shell;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A new document for each iteration, so that the naming starts from the same state each
        // time.
        auto document = services.NewDocument(shell);
        document->OnNewDocument();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            auto road = std::make_unique<Road>();
            document->AssignNameAndNumber(*road);
            // Inserting at the current count appends the road.
            document->InsertEntity(document->GetEntityCount(), std::move(road));
        }
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    // Counted per road, so the rates for 10,000 and 100,000 show whether the cost of one road
    // grows with the level.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_AssignNameAndNumber)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
