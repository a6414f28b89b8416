// Times marvane-level check of a large generated level against normalize of it, each in a process of
// its own; then, in this process, the re-check of one changed entity on that level.
#include "CdocMain.h"
#include "CheckedEntity.h"
#include "Entity.h"
#include "HeadlessEditor.h"
#include "LevelChecker.h"
#include "LevelGenerator.h"
#include "LevelTool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double Seconds(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The wall time and exit status of the level tool run in a child process.
double InChild(const std::vector<std::string>& arguments, int& status) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream null("/dev/null");
        std::istringstream in;
        _exit(RunLevelTool(arguments, in, null, std::cerr));
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::stoul(argv[1]) : BenchLevelSize();
    const std::string level = std::filesystem::temp_directory_path().string() + "/marvane-check-bench.kv";
    GenerateLevel(level, count);

    int normalizeStatus = 0;
    int checkStatus = 0;
    const double normalize = InChild({"normalize", level}, normalizeStatus);
    const double check = InChild({"check", level}, checkStatus);
    std::printf(
        "entities %zu\nnormalize %.3f s (status %d)\ncheck %.3f s (status %d)\nratio %.2f (target 3)\n",
        count, normalize, normalizeStatus, check, checkStatus, check / normalize);

    HeadlessEditor editor;
    const std::unique_ptr<CdocMain> document = editor.NewDocument();
    document->OnOpenDocument(level);
    std::vector<CheckedEntity> snapshot;
    const double copy = Seconds([&] { snapshot = SnapshotAll(document->Entities(), false); });
    LevelChecker checker;
    const double reset = Seconds([&] { checker.Reset(std::move(snapshot)); });
    std::printf("snapshot %.3f s\nfull check %.3f s, %zu errors, %zu warnings, %zu infos\n", copy, reset,
                checker.Count(Severity::Error), checker.Count(Severity::Warning),
                checker.Count(Severity::Info));
    // One entity after another moved by a few units and re-checked alone.
    constexpr int kEdits = 200;
    std::vector<double> times;
    for (int i = 0; i < kEdits; ++i) {
        const std::size_t position = static_cast<std::size_t>(i) * (count / kEdits);
        CheckedEntity moved = SnapshotEntity(*document->Entities()[position], position);
        for (Vector3& p : moved.points) {
            p.x += 3.0;
        }
        times.push_back(Seconds([&] { checker.Update({std::move(moved)}, {}); }));
    }
    std::sort(times.begin(), times.end());
    std::printf("one-entity re-check: median %.3f ms, worst %.3f ms (target 5 ms)\n", times[kEdits / 2] * 1e3,
                times.back() * 1e3);
    const double list = Seconds([&] { checker.Findings(10000); });
    std::printf("first 10000 findings listed %.3f ms\n", list * 1e3);
    return 0;
}
