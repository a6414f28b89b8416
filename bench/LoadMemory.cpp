// Loads a level with the editor's loading code and reports the peak memory per loaded entity.
#include "CdocMain.h"
#include "EditorServices.h"
#include "HeadlessShell.h"
#include "LevelGenerator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    if (argc == 2) {
        path = argv[1];
    } else if (argc == 3 && std::string(argv[1]) == "--generate") {
        path = "/tmp/marvane-bench-level.kv";
        GenerateLevel(path, std::stoul(argv[2]));
    } else {
        std::fprintf(stderr, "usage: marvane-load-memory FILE | --generate COUNT\n");
        return 1;
    }
    const EditorServices services;
    HeadlessShell shell;
    const long before = PeakKilobytes();
    const std::unique_ptr<CdocMain> loaded = services.NewDocument(shell);
    CdocMain& document = *loaded;
    const auto start = std::chrono::steady_clock::now();
    if (!document.OnOpenDocument(path)) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), document.GetLastError().c_str());
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = PeakKilobytes();
    const double entities = document.GetEntityCount();
    std::printf("entities %.0f, load %.3f s\n", entities, seconds);
    std::printf(
        "peak RSS %ld KiB in all (%.1f bytes an entity), %ld KiB for the load (%.1f bytes an entity)\n", peak,
        peak * 1024.0 / entities, peak - before, (peak - before) * 1024.0 / entities);
    return 0;
}
