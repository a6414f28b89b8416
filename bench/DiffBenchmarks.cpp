// marvane-level diff where every difference is a different one: one road whose points each moved by an
// offset of their own, and a large level whose every entity changed alike (each run loads both levels
// and writes the text diff, as the command does).
#include "LevelGenerator.h"
#include "LevelText.h"
#include "LevelTool.h"
#include "ReplacedFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

int Diff(const std::string& oldPath, const std::string& newPath) {
    std::ofstream null("/dev/null");
    std::ostringstream err;
    std::istringstream in;
    return RunLevelTool({"diff", oldPath, newPath}, in, null, err);
}

// A road of 3k + 1 points; with moves, point i below moves goes by (i + 1, 2i + 2), so that no two
// offsets are the same.
void WriteRoad(const std::string& path, int points, int moves) {
    ReplacedFile written(path);
    std::string line = "Road 255 127 63 null 1.0 " + std::to_string(points);
    for (int i = 0; i < points; ++i) {
        line += ' ';
        const bool moved = i < moves;
        AppendDecimal(line, i * 10.0 + (moved ? i + 1 : 0));
        line += ' ';
        AppendDecimal(line, moved ? 2.0 * i + 2 : 0.0);
    }
    written.Out() << line << " 20\r\n";
    written.Commit();
}

void BM_DiffDistinctMoves(benchmark::State& state) {
    const int moves = static_cast<int>(state.range(0));
    const int points = (moves + 2) / 3 * 3 + 1; // the least road with that many points
    const std::string before = TempPath("marvane-diff-bench-road-old.kv");
    const std::string after = TempPath("marvane-diff-bench-road-new.kv");
    WriteRoad(before, points, 0);
    WriteRoad(after, points, moves);
    for (auto _ : state) {
        if (Diff(before, after) != 1) {
            state.SkipWithError("diff found no difference");
        }
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_DiffDistinctMoves)->Arg(1)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

const std::string& LevelPath() {
    static const std::string path = [] {
        const std::string p = TempPath("marvane-diff-bench-level.kv");
        GenerateLevel(p, BenchLevelSize());
        return p;
    }();
    return path;
}

enum Change { Identical, EveryColour, EveryPoint };

// The generated level with every line changed alike: recoloured, or every point moved by (7, -3).
std::string ChangedLevel(Change change) {
    static const char* kNames[] = {"identical", "recoloured", "moved"};
    const std::string path = TempPath(std::string("marvane-diff-bench-") + kNames[change] + ".kv");
    std::ifstream in(LevelPath(), std::ios::binary);
    ReplacedFile written(path);
    std::ostream& out = written.Out();
    std::string text;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string_view> words = SplitWords(TrimTrailingSpace(line), ' ');
        text.clear();
        const std::size_t points = words.size() > 6 ? static_cast<std::size_t>(ReadInteger(words[6])) : 0;
        for (std::size_t w = 0; w < words.size(); ++w) {
            text += w ? " " : "";
            if (change == EveryColour && w >= 1 && w <= 3) {
                text += std::to_string((ReadInteger(words[w]) + 40) % 256);
            } else if (change == EveryPoint && w >= 7 && w < 7 + 2 * points) {
                AppendDecimal(text, ReadDecimal(words[w]) + ((w - 7) % 2 ? -3.0 : 7.0));
            } else {
                text += words[w];
            }
        }
        out << text << "\r\n";
    }
    written.Commit();
    return path;
}

void BM_DiffEveryEntityChanged(benchmark::State& state) {
    const Change change = static_cast<Change>(state.range(0));
    const std::string changed = ChangedLevel(change);
    for (auto _ : state) {
        const int status = Diff(LevelPath(), changed);
        if (status != (change == Identical ? 0 : 1)) {
            state.SkipWithError("diff gave the wrong status");
        }
    }
    state.counters["entities"] = static_cast<double>(BenchLevelSize());
}
// 0: identical, 1: every colour changed, 2: every point moved.
BENCHMARK(BM_DiffEveryEntityChanged)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
