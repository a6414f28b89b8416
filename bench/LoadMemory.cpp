// Loads a level with the editor's loading code and reports the peak memory per loaded entity; with
// --frame or --fit it then draws the first frame of a new 1280 by 1024 view as the editor does
// (keeping its geometry), centred on the origin or fitted to the whole level.
#include "CdocMain.h"
#include "EditorServices.h"
#include "HeadlessContext.h"
#include "HeadlessShell.h"
#include "LevelGenerator.h"
#include "LevelImage.h"
#include "LevelRenderer.h"
#include "ThreadPool.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// The peak belongs to the whole process since it started and never falls, so two readings can only
// show how far it rose between them. Linux gives ru_maxrss in kilobytes.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Usage() {
    std::fprintf(stderr, "usage: marvane-load-memory [--threads N] FILE | --generate COUNT | --trees COUNT "
                         "RADIUS  [--frame | --fit]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() >= 2 && arguments[0] == "--threads") {
        ThreadPool::SetDefaultSize(std::stoi(arguments[1]));
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    enum class Frame { None, Origin, Fit } frame = Frame::None;
    if (!arguments.empty() && (arguments.back() == "--frame" || arguments.back() == "--fit")) {
        frame = arguments.back() == "--fit" ? Frame::Fit : Frame::Origin;
        arguments.pop_back();
    }
    std::string path;
    if (arguments.size() == 1) {
        path = arguments[0];
    } else if (arguments.size() == 2 && arguments[0] == "--generate") {
        path = "/tmp/marvane-bench-level.kv";
        GenerateLevel(path, std::stoul(arguments[1]));
    } else if (arguments.size() == 3 && arguments[0] == "--trees") {
        path = "/tmp/marvane-bench-trees.kv";
        GenerateTrees(path, std::stoul(arguments[1]), std::stod(arguments[2]));
    } else {
        return Usage();
    }
    std::unique_ptr<HeadlessDisplay> display;
    std::unique_ptr<HeadlessContext> context;
    if (frame != Frame::None) {
        display = std::make_unique<HeadlessDisplay>();
        context = std::make_unique<HeadlessContext>(*display, 1280, 1024);
        if (!display->Error().empty() || !context->Error().empty()) {
            std::fprintf(stderr, "no OpenGL: %s%s\n", display->Error().c_str(), context->Error().c_str());
            return 2;
        }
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
    if (frame != Frame::None) {
        LevelImageOptions options;
        options.width = 1280;
        options.height = 1024;
        options.fit = frame == Frame::Fit;
        RenderFrame first;
        first.camera = LevelImageCamera(document, options);
        first.drawMarkers = false;
        MarkerState markers;
        LevelRenderer renderer;
        const auto drawStart = std::chrono::steady_clock::now();
        renderer.Render(first, document, markers);
        glFinish();
        const double drawn =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - drawStart).count();
        std::printf("first frame (%s, %g pixels a level unit) %.3f s, peak RSS %ld KiB in all\n",
                    options.fit ? "fitted" : "at the origin", LevelRenderer::PixelsPerLevelUnit(first), drawn,
                    PeakKilobytes());
        renderer.ReleaseContext();
    }
    return 0;
}
