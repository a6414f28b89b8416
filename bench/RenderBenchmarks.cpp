// The level view's frame and pick on generated levels, in the offscreen context: a level spread far
// beyond the view, and one entirely inside it next to the plain entity-by-entity pass.
#include "Building.h"
#include "CdocMain.h"
#include "CommandIds.h"
#include "EditController.h"
#include "EditorServices.h"
#include "HeadlessContext.h"
#include "HeadlessShell.h"
#include "KVPolygon.h"
#include "LevelExtent.h"
#include "LevelGenerator.h"
#include "LevelRenderer.h"
#include "LevelTool.h"
#include "ReplacedFile.h"
#include "Road.h"
#include "Sign.h"
#include "TextureLibrary.h"
#include "Tree.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

struct Level {
    EditorServices services;
    HeadlessShell shell;
    std::unique_ptr<CdocMain> document = services.NewDocument(shell);

    // count mixed entities of ordinary sizes, their positions spread over extent x extent units.
    Level(int count, double extent) {
        document->OnNewDocument();
        std::mt19937 random(7);
        std::uniform_real_distribution<double> at(-extent / 2, extent / 2);
        std::uniform_real_distribution<double> size(10.0, 60.0);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        const Texture* grass = services.Library().FindTexture("grass.png");
        for (int i = 0; i < count; ++i) {
            const double x = at(random);
            const double y = at(random);
            std::unique_ptr<Entity> e;
            switch (i % 10) {
            case 0:
            case 1:
            case 2: {
                e = std::make_unique<KVPolygon>();
                const double r = size(random);
                for (int k = 0; k < 6; ++k) {
                    e->InsertPoint(Vector3(x + r * std::cos(k * 1.047), y + r * std::sin(k * 1.047), 0), -1);
                }
                break;
            }
            case 3:
            case 4:
            case 5:
                e = std::make_unique<Road>();
                for (int k = 0; k < 4; ++k) {
                    e->InsertPoint(Vector3(x + 20 * k + 5 * unit(random), y + 15 * unit(random), 0), -1);
                }
                e->SetWidth(12.0);
                break;
            case 6:
                e = std::make_unique<Building>();
                e->InsertPoint(Vector3(x, y, 0), -1);
                e->InsertPoint(Vector3(x + size(random), y + size(random), 0), -1);
                break;
            case 7:
                e = std::make_unique<Sign>();
                e->InsertPoint(Vector3(x, y, 0), -1);
                e->InsertPoint(Vector3(x + size(random), y, 0), -1);
                break;
            default:
                e = std::make_unique<Tree>();
                e->InsertPoint(Vector3(x, y, 0), -1);
                e->InsertPoint(Vector3(x + size(random) / 3, y, 0), -1);
                break;
            }
            if (i % 20 == 0 && grass) {
                auto binding = std::make_unique<TextureBinding>();
                binding->texture = grass;
                e->SetTexture(std::move(binding));
            }
            e->RecalculatePivot();
            document->InsertEntity(document->GetEntityCount(), std::move(e));
        }
    }
};

struct View {
    HeadlessDisplay display;
    HeadlessContext context{display, 1280, 1024};
    RenderFrame frame;
    MarkerState markers;
    LevelRenderer renderer;
    View() { frame.camera.Resize(1280, 1024); }
};

void Frame(benchmark::State& state, int count, double extent) {
    View view;
    Level level(count, extent);
    view.renderer.Render(view.frame, *level.document, view.markers);
    for (auto _ : state) {
        view.renderer.Render(view.frame, *level.document, view.markers);
        glFinish();
    }
}

// Each frame shows a part of the level no earlier frame showed (until all are shown), as when panning
// across it.
void PanFrame(benchmark::State& state, int count, double extent) {
    View view;
    Level level(count, extent);
    view.renderer.Render(view.frame, *level.document, view.markers);
    const int columns = static_cast<int>(extent / 1280);
    const int rows = static_cast<int>(extent / 1024);
    int step = 0;
    for (auto _ : state) {
        ++step;
        const double x = -extent / 2 + 640 + 1280 * (step % columns);
        const double y = -extent / 2 + 512 + 1024 * (step / columns % rows);
        const BoundingBox& box = view.frame.camera.viewBox;
        view.frame.camera.MoveBy({x - (box.left + box.right) / 2, y - (box.bottom + box.top) / 2, 0});
        view.renderer.Render(view.frame, *level.document, view.markers);
        glFinish();
    }
}

// Picks at points spread over the whole 1280 x 1024 view, one a timing.
void PickAllOver(benchmark::State& state, View& view, const CdocMain& document) {
    std::vector<unsigned> hits;
    int x = 0;
    for (auto _ : state) {
        x = (x + 37) % 1280;
        benchmark::DoNotOptimize(view.renderer.Pick(view.frame, document, {x, (x * 7) % 1024}, hits));
    }
}

void Pick(benchmark::State& state, int count, double extent) {
    View view;
    Level level(count, extent);
    view.renderer.Render(view.frame, *level.document, view.markers);
    PickAllOver(state, view, *level.document);
}

// The grid as the plain pass draws it: one immediate-mode batch of lines, each run from an axis
// outwards by repeated addition, its last line again in light grey.
void PlainGrid(const ViewCamera& camera) {
    const BoundingBox& b = camera.viewBox;
    const double s = camera.gridStep;
    const auto line = [](bool vertical, double at, double from, double to, double grey) {
        glColor3d(grey, grey, grey);
        if (vertical) {
            glVertex2d(at, from);
            glVertex2d(at, to);
        } else {
            glVertex2d(from, at);
            glVertex2d(to, at);
        }
    };
    const auto run = [&](bool vertical, double step, double limit, double from, double to) {
        double v = 0.0;
        do {
            line(vertical, v, from, to, v == 0.0 ? 1.0 : 0.35);
            v += step;
        } while (step > 0 ? v <= limit : v >= limit);
        line(vertical, v - step, from, to, 0.7);
    };
    glBegin(GL_LINES);
    if (b.right >= 0) {
        run(true, s, b.right, b.bottom, b.top);
    }
    if (b.left <= 0) {
        run(true, -s, b.left, b.bottom, b.top);
    }
    if (b.bottom <= 0) {
        run(false, -s, b.bottom, b.left, b.right);
    }
    if (b.top >= 0) {
        run(false, s, b.top, b.left, b.right);
    }
    glEnd();
}

// The plain pass over the same view: clear, the grid, then every entity drawn by its own Draw in
// immediate mode, from the bottom of the drawing order up; textures bound as uploaded objects.
void PlainFrame(benchmark::State& state, int count, double extent) {
    View view;
    Level level(count, extent);
    // The projection is set once, as a resize sets it.
    view.renderer.Render(view.frame, *level.document, view.markers);
    const UseTextureBinder textures(&view.renderer.Textures());
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glPushMatrix();
        PlainGrid(view.frame.camera);
        for (int i = level.document->GetEntityCount() - 1; i >= 0; --i) {
            level.document->GetEntityAt(i)->Draw(0);
        }
        glPopMatrix();
        glFinish();
    }
}

// A level file of a million entities of ordinary sizes spread over 200,000 x 200,000 units: polygons
// of 3 to 8 points, roads of 1 to 3 segments, trees of radius 10 to 100. Made once per run.
const std::string& MillionLevel() {
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / "marvane-bench-million.kv").string();
        ReplacedFile written(file);
        std::ostream& out = written.Out();
        std::mt19937 random(3);
        std::uniform_real_distribution<double> at(-100000.0, 100000.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        char number[64];
        const auto point = [&](double x, double y) {
            std::snprintf(number, sizeof number, " %f %f", x, y);
            out << number;
        };
        for (int i = 0; i < 1000000; ++i) {
            const double x = at(random);
            const double y = at(random);
            const int kind = i % 10;
            if (kind < 3) {
                const double r = 10 + 50 * unit(random);
                const int n = 3 + static_cast<int>(unit(random) * 6);
                out << "KVPolygon 178 178 178 null 1.0 " << n;
                for (int k = 0; k < n; ++k) {
                    point(x + r * std::cos(k * 6.283185307179586 / n),
                          y + r * std::sin(k * 6.283185307179586 / n));
                }
            } else if (kind < 6) {
                const int n = 3 * (1 + static_cast<int>(unit(random) * 3)) + 1;
                out << "Road 255 127 63 null 1.0 " << n;
                for (int k = 0; k < n; ++k) {
                    point(x + 30 * k + 20 * unit(random) - 10, y + 40 * unit(random) - 20);
                }
                out << " 25.000000";
            } else if (kind < 7) {
                out << "Building 0 255 255 null 1.0 2";
                point(x, y);
                point(x + 10 + 70 * unit(random), y + 10 + 70 * unit(random));
            } else if (kind < 8) {
                out << "Sign 255 255 0 null 1.0 2";
                point(x, y);
                point(x + 10 + 40 * unit(random), y);
            } else {
                out << "Tree 255 0 0 null 1.0 2";
                point(x, y);
                point(x + 10 + 90 * unit(random), y);
            }
            out << "\r\n";
        }
        written.Commit();
        return file;
    }();
    return path;
}

int Tool(const std::vector<std::string>& arguments) {
    std::istringstream in;
    std::ofstream out("/dev/null");
    std::ostringstream err;
    return RunLevelTool(arguments, in, out, err);
}

// The baseline of the next one: the level read and written out again.
void BM_NormalizeMillion(benchmark::State& state) {
    const std::string& level = MillionLevel();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tool({"normalize", level}));
    }
}

void BM_RenderFitMillion(benchmark::State& state) {
    const std::string& level = MillionLevel();
    const std::string image = level + ".png";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tool({"render", level, "--fit", "-o", image}));
    }
    std::filesystem::remove(image);
}

// render --fit of 5,000 trees 100 units apart, of radius state.range(0): the drawing takes as long as
// what it shows, whatever the numbers in the file.
void BM_RenderFitTrees(benchmark::State& state) {
    const std::string level = (std::filesystem::temp_directory_path() /
                               ("marvane-bench-trees-" + std::to_string(state.range(0)) + ".kv"))
                                  .string();
    GenerateTrees(level, 5000, static_cast<double>(state.range(0)));
    const std::string image = level + ".png";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tool({"render", level, "--fit", "-o", image}));
    }
    std::filesystem::remove(image);
    std::filesystem::remove(level);
}

// The headless part of opening a level to its first frame: reading a file of 100,000 mixed entities
// spread over 100,000 x 100,000 units, then the first frame of a new view, which lays out the cells
// over every entity and builds the geometry of those in view. Showing the frame in a window comes on top.
void BM_OpenToFirstFrameSpread100k(benchmark::State& state) {
    const std::string file = (std::filesystem::temp_directory_path() / "marvane-bench-spread.kv").string();
    {
        Level level(100000, 100000.0);
        if (!level.document->OnSaveDocument(file)) {
            state.SkipWithError("cannot write the level");
            return;
        }
    }
    HeadlessDisplay display;
    HeadlessContext context{display, 1280, 1024};
    for (auto _ : state) {
        EditorServices services;
        HeadlessShell shell;
        std::unique_ptr<CdocMain> document = services.NewDocument(shell);
        RenderFrame frame;
        frame.camera.Resize(1280, 1024);
        MarkerState markers;
        LevelRenderer renderer;
        benchmark::DoNotOptimize(document->OnOpenDocument(file));
        renderer.Render(frame, *document, markers);
        glFinish();
        renderer.ReleaseContext();
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
}

// A view fitted to the whole level (Fit Level), drawn again and again.
void FitFrame(benchmark::State& state, const CdocMain& document) {
    View view;
    // As a level view opens: its context is prepared, and its first frame at one unit a pixel lays
    // out the cells over every entity.
    view.renderer.PrepareContext();
    view.renderer.Render(view.frame, document, view.markers);
    glFinish();
    BoundingBox all;
    if (!LevelExtent(document, all) || !view.frame.camera.Fit(all)) {
        state.SkipWithError("nothing to fit");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    view.renderer.Render(view.frame, document, view.markers);
    glFinish();
    // The first fitted frame meets most of the level for the first time at this scale.
    state.counters["first_frame_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        view.renderer.Render(view.frame, document, view.markers);
        glFinish();
    }
}

// The million-entity level file opened as the editor opens it.
struct MillionDocument {
    EditorServices services;
    HeadlessShell shell;
    std::unique_ptr<CdocMain> document = services.NewDocument(shell);
    MillionDocument() { document->OnOpenDocument(MillionLevel()); }
};

void BM_FitFrameSpread100k(benchmark::State& state) {
    const Level level(100000, 100000.0);
    FitFrame(state, *level.document);
}

void BM_FitFrameMillion(benchmark::State& state) {
    const MillionDocument level;
    FitFrame(state, *level.document);
}

// Ctrl+wheel from the fitted million-entity level: each step one notch in about a point of the view,
// 24 notches in (to about 0.5 pixels a unit), then fitted again. Each step's frame is drawn in parts of
// 150 ms, as the editor's view draws it: slowest_ms is the longest part, slowest_whole_ms the longest
// step until its last part, parts_per_step their mean count.
void BM_WheelZoomFrameMillion(benchmark::State& state) {
    const MillionDocument level;
    View view;
    view.renderer.LimitFrameTime(150.0);
    BoundingBox all;
    LevelExtent(*level.document, all);
    view.frame.camera.Fit(all);
    do {
        view.renderer.Render(view.frame, *level.document, view.markers);
    } while (view.renderer.Drawing());
    int step = 0;
    int parts = 0;
    double slowest = 0.0;
    double slowestWhole = 0.0;
    const auto since = [](auto start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (++step % 25 == 0) {
            view.frame.camera.Fit(all);
        } else {
            view.frame.camera.ZoomAbout(view.frame.camera.zoom * ViewCamera::kZoomStep,
                                        {(step * 397) % 1280, (step * 211) % 1024});
        }
        do {
            const auto part = std::chrono::steady_clock::now();
            view.renderer.Render(view.frame, *level.document, view.markers);
            glFinish();
            slowest = std::max(slowest, since(part));
            ++parts;
        } while (view.renderer.Drawing());
        slowestWhole = std::max(slowestWhole, since(start));
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["slowest_whole_ms"] = slowestWhole;
    state.counters["parts_per_step"] = static_cast<double>(parts) / std::max(1, step);
}

// Picks all over the fitted million-entity level and, zoomed in 16 notches, over part of it.
void PickMillion(benchmark::State& state, int notches) {
    const MillionDocument level;
    View view;
    BoundingBox all;
    LevelExtent(*level.document, all);
    view.frame.camera.Fit(all);
    view.frame.camera.ZoomAboutCentre(view.frame.camera.zoom * std::pow(ViewCamera::kZoomStep, notches));
    view.renderer.Render(view.frame, *level.document, view.markers);
    PickAllOver(state, view, *level.document);
}
void BM_PickFittedMillion(benchmark::State& state) {
    PickMillion(state, 0);
}
void BM_PickZoomedMillion(benchmark::State& state) {
    PickMillion(state, 16);
}

// A road of 100,000 segments winding over 2,000,000 units, selected, under Reshape (argument 0) or
// Edit Curve (1, which adds its handle lines), with the view at one unit a pixel on a part of it (0)
// or fitted to all of it (1).
void BM_SelectedRoadFrame100k(benchmark::State& state) {
    View view;
    Level level(0, 1.0);
    auto road = std::make_unique<Road>();
    for (int i = 0; i <= 3 * 100000; ++i) {
        road->InsertPoint(Vector3(i * 20.0 / 3, 80.0 * std::sin(i * 0.7), 0), -1);
    }
    road->SetWidth(12.0);
    road->RecalculatePivot();
    Entity* selected = road.get();
    level.document->InsertEntity(0, std::move(road));
    EditController& controller = *EditController::Of(*level.document);
    controller.SelectTool(state.range(0) == 1 ? CommandEditCurve : CommandReshape);
    controller.SelectEntity(selected);
    BoundingBox all;
    if (state.range(1) == 1 && (!LevelExtent(*level.document, all) || !view.frame.camera.Fit(all))) {
        state.SkipWithError("nothing to fit");
        return;
    }
    if (state.range(1) == 0) {
        view.frame.camera.CentreOn({1000000, 0, 0});
    }
    view.renderer.Render(view.frame, *level.document, view.markers);
    for (auto _ : state) {
        view.renderer.Render(view.frame, *level.document, view.markers);
        glFinish();
    }
}
void BM_FrameSpread100k(benchmark::State& state) {
    Frame(state, 100000, 100000.0);
}
void BM_PanFrameSpread100k(benchmark::State& state) {
    PanFrame(state, 100000, 100000.0);
}
void BM_PickSpread100k(benchmark::State& state) {
    Pick(state, 100000, 100000.0);
}
void BM_FrameInView10k(benchmark::State& state) {
    Frame(state, 10000, 900.0);
}
void BM_PlainFrameInView10k(benchmark::State& state) {
    PlainFrame(state, 10000, 900.0);
}
void BM_PickInView10k(benchmark::State& state) {
    Pick(state, 10000, 900.0);
}

BENCHMARK(BM_OpenToFirstFrameSpread100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FrameSpread100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectedRoadFrame100k)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrameSpread100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickSpread100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameInView10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrameInView10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickInView10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitFrameSpread100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitFrameMillion)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WheelZoomFrameMillion)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_PickFittedMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickZoomedMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NormalizeMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderFitMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderFitTrees)->Arg(10)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
