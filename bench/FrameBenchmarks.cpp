// The whole editor window on a 100,000-entity level: opening it until its first frame is on the
// screen (the level read, the panels filled, the view and the panels painted and presented), and a
// click in the hierarchy tree with everything it sets off (the controller, the tree, the bar and the
// level view's redraw), how long an autosave of that level holds up the interface, and how soon the
// "Recover Levels" dialog shows for thousands of levels left behind. Needs an X server with GL
// (tests/support/with-xvfb); run it from data/. Settings go to a temporary folder.

#include "Autosave.h"
#include "CappMain.h"
#include "CdialogRecoverLevels.h"
#include "CdocMain.h"
#include "CframeMain.h"
#include "CommandIds.h"
#include "CtreeLevelHierarchy.h"
#include "CviewLevel.h"
#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "FrameworkCommands.h"
#include "LevelGenerator.h"
#include "LevelRecovery.h"
#include "RecentFileList.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPrinter>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kEntities = 100000;

// The generated level whose entities have their points within spread units of their place: 400
// (the other benchmarks' level, with trees up to 565 units in radius) or 40 (ordinary sizes).
QString LevelPath(int spread = 400) {
    const std::string p =
        (std::filesystem::temp_directory_path() / ("marvane-frame-bench-" + std::to_string(spread) + ".kv"))
            .string();
    GenerateLevel(p, kEntities, spread);
    return QString::fromStdString(p);
}

// A million entities of ordinary sizes (points within 40 units of their place).
QString MillionLevelPath() {
    const std::string p =
        (std::filesystem::temp_directory_path() / "marvane-frame-bench-million.kv").string();
    GenerateLevel(p, 1000000, 40);
    return QString::fromStdString(p);
}

struct Editor {
    Editor() {
        frame.resize(1280, 1000);
        frame.show();
        QApplication::processEvents();
    }
    EditorServices services;
    RecentFileList recentFiles{kRecentFileCount};
    QPrinter printer;
    CframeMain frame{services, recentFiles, printer};
};

// The window lives from the first benchmark that needs it until main ends it, before the
// application goes.
std::unique_ptr<Editor>& SharedSlot() {
    static std::unique_ptr<Editor> editor;
    return editor;
}

Editor& Shared() {
    if (!SharedSlot()) {
        SharedSlot() = std::make_unique<Editor>();
    }
    return *SharedSlot();
}

// Runs the event loop until the view has presented a frame, or for at most timeoutMs; false on
// the timeout.
bool WaitForFrame(CviewLevel& view, int timeoutMs = 20000) {
    QEventLoop loop;
    bool presented = false;
    QObject::connect(&view, &QOpenGLWidget::frameSwapped, &loop, [&] {
        presented = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return presented;
}

// Opens the level in a new level window and waits until its first frame is on the screen.
CdocMain* Open(Editor& editor, const QString& path) {
    if (!editor.frame.OpenLevel(path.toStdString())) {
        return nullptr;
    }
    CviewLevel* view = editor.frame.ActiveView();
    if (view == nullptr || !WaitForFrame(*view) || !view->ContextError().isEmpty()) {
        return nullptr;
    }
    return editor.frame.GetActiveDocument();
}

void CloseAll(Editor& editor) {
    while (editor.frame.GetActiveDocument() != nullptr) {
        editor.frame.GetActiveDocument()->SetModifiedFlag(false);
        editor.frame.OnCommand(CommandFileClose);
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
        }
    }
}

void BM_OpenLevelToFirstFrame(benchmark::State& state) {
    Editor& editor = Shared();
    const QString path = LevelPath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CdocMain* document = Open(editor, path);
        state.PauseTiming();
        auto* tree = editor.frame.findChild<CtreeLevelHierarchy*>();
        if (document == nullptr || document->GetEntityCount() != kEntities ||
            tree->Model().EntityCount() != kEntities) {
            state.SkipWithError("the level did not open into the tree and the view");
        }
        CloseAll(editor);
        state.ResumeTiming();
    }
}
// One open per repetition, so that the first (with a cold GL context) shows on its own.
BENCHMARK(BM_OpenLevelToFirstFrame)
    ->ArgName("spread")
    ->Arg(400)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(6);

void BM_SelectInTreeWithViews(benchmark::State& state) {
    Editor& editor = Shared();
    CdocMain* document = Open(editor, LevelPath());
    auto* tree = editor.frame.findChild<CtreeLevelHierarchy*>();
    if (document == nullptr) {
        state.SkipWithError("the level did not open");
        return;
    }
    QWidget* viewport = tree->viewport();
    const int rowHeight = tree->RowHeight();
    int row = 3;
    for (auto _ : state) {
        const QPointF at(40, row * rowHeight + rowHeight / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QApplication::sendEvent(viewport, &release);
        // The tree, the bar and the level view paint what the selection changed.
        QApplication::processEvents();
        row = row == 3 ? 6 : 3;
    }
    if (EditController::Of(*document)->GetCurrentEntity() == nullptr) {
        state.SkipWithError("the click selected nothing");
    }
    CloseAll(editor);
}
BENCHMARK(BM_SelectInTreeWithViews)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the event loop until the view has shown a frame and then the rest of it when it is drawn in
// parts; the milliseconds from start to its first part and to its last, or nothing on a timeout.
std::optional<std::pair<double, double>> FrameFrom(CviewLevel& view, Clock::time_point start) {
    if (!WaitForFrame(view)) {
        return std::nullopt;
    }
    const double first = MillisecondsSince(start);
    while (view.Drawing()) {
        if (!WaitForFrame(view)) {
            return std::nullopt;
        }
    }
    return std::make_pair(first, MillisecondsSince(start));
}

void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// Movements of a Translate drag of range(0) selected entities with real mouse events, each timed
// until its frame is on the screen (the iteration time: the first part of a frame drawn in parts;
// "whole_ms" until its last part). The selection is a square block of the level's middle (all of it
// for 100,000), fitted in the view.
void BM_TranslateDragFrame(benchmark::State& state) {
    Editor& editor = Shared();
    CdocMain* document = Open(editor, LevelPath(40));
    CviewLevel* view = editor.frame.ActiveView();
    if (document == nullptr || view == nullptr) {
        state.SkipWithError("the level did not open");
        return;
    }
    EditController& controller = *EditController::Of(*document);
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(state.range(0)), document->Entities().size());
    std::vector<std::pair<double, Entity*>> byDistance;
    for (const auto& entity : document->Entities()) {
        const Vector3 p = entity->GetPivot();
        byDistance.emplace_back(std::max(std::abs(p.x), std::abs(p.y)), entity.get());
    }
    std::nth_element(byDistance.begin(), byDistance.begin() + static_cast<std::ptrdiff_t>(count - 1),
                     byDistance.end());
    std::vector<Entity*> block;
    for (std::size_t i = 0; i < count; ++i) {
        block.push_back(byDistance[i].second);
    }
    editor.frame.OnCommand(CommandTranslate);
    controller.SelectEntities(block, nullptr, false);
    editor.frame.OnCommand(CommandFitSelection);
    FrameFrom(*view, Clock::now());
    // A press where the pick finds a selected entity.
    std::optional<QPoint> press;
    for (const Entity* entity : block) {
        ClientPoint c;
        if (view->Frame().camera.LevelToClient(entity->GetPivot(), c) && c.x > 50 && c.y > 50 &&
            c.x < view->width() - 50 && c.y < view->height() - 50) {
            const int name = view->PickEntity(c);
            if (name >= 0 && controller.IsSelected(document->GetEntityAt(name))) {
                press = QPoint(c.x, c.y);
                break;
            }
        }
    }
    if (!press) {
        state.SkipWithError("no selected entity to press on");
        CloseAll(editor);
        return;
    }
    // The same frame without a drag, and without the selection, for comparison.
    const auto stillFrame = [&] {
        double ms = 0.0;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            view->Invalidate();
            ms += FrameFrom(*view, start).value_or(std::make_pair(0.0, 0.0)).second / 5.0;
        }
        return ms;
    };
    state.counters["still_frame_ms"] = stillFrame();
    controller.SelectEntity(controller.GetCurrentEntity());
    state.counters["unselected_frame_ms"] = stillFrame();
    controller.SelectEntities(block, nullptr, false);
    SendMouse(*view, QEvent::MouseMove, *press, Qt::NoButton);
    SendMouse(*view, QEvent::MouseButtonPress, *press, Qt::LeftButton);
    FrameFrom(*view, Clock::now());
    double whole = 0.0;
    int step = 0;
    for (auto _ : state) {
        step = step % 2 + 1;
        const auto start = Clock::now();
        SendMouse(*view, QEvent::MouseMove, *press + QPoint(12 * step, 7 * step), Qt::LeftButton);
        const auto times = FrameFrom(*view, start);
        if (!times) {
            state.SkipWithError("the frame did not show");
            break;
        }
        state.SetIterationTime(times->first / 1000.0);
        whole += times->second;
    }
    state.counters["whole_ms"] = benchmark::Counter(
        whole / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
    state.counters["selected"] = static_cast<double>(controller.SelectionCount());
    SendMouse(*view, QEvent::MouseButtonRelease, *press + QPoint(12 * step, 7 * step), Qt::NoButton);
    QApplication::processEvents();
    CloseAll(editor);
}
BENCHMARK(BM_TranslateDragFrame)
    ->ArgName("selected")
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A selection rectangle dragged over the fitted 100,000-entity level with real mouse events, its far
// corner moving between the far corner of the view and two thirds of the way there, so that each
// movement changes what it holds (all of the level, or about half): each movement timed until its
// frame is on the screen, the selection following live; "handled_ms" is the time until the movement's
// event was handled. Dragged right from the top left (a window selection) or left from the top right
// (a crossing one).
void BM_SelectionRectangleMovement(benchmark::State& state) {
    Editor& editor = Shared();
    CdocMain* document = Open(editor, LevelPath());
    CviewLevel* view = editor.frame.ActiveView();
    if (document == nullptr || view == nullptr) {
        state.SkipWithError("the level did not open");
        return;
    }
    EditController& controller = *EditController::Of(*document);
    editor.frame.OnCommand(CommandSelect);
    editor.frame.OnCommand(CommandFitLevel);
    FrameFrom(*view, Clock::now());
    // Room around the level to press in.
    editor.frame.OnCommand(CommandZoomOut);
    FrameFrom(*view, Clock::now());
    const bool crossing = state.range(0) != 0;
    const int w = view->width();
    const int h = view->height();
    const QPoint press = crossing ? QPoint(w - 3, 3) : QPoint(3, 3);
    const QPoint far = crossing ? QPoint(3, h - 3) : QPoint(w - 3, h - 3);
    SendMouse(*view, QEvent::MouseMove, press, Qt::NoButton);
    if (view->PickEntity({press.x(), press.y()}) >= 0) {
        state.SkipWithError("the press is over an entity");
        CloseAll(editor);
        return;
    }
    SendMouse(*view, QEvent::MouseButtonPress, press, Qt::LeftButton);
    QApplication::processEvents();
    double handled = 0.0;
    int step = 0;
    for (auto _ : state) {
        step = step % 2 + 1;
        const auto start = Clock::now();
        const QPoint to = step == 1 ? far : press + (far - press) * 2 / 3;
        SendMouse(*view, QEvent::MouseMove, to, Qt::LeftButton);
        handled += MillisecondsSince(start);
        const auto times = FrameFrom(*view, start);
        if (!times) {
            state.SkipWithError("the frame did not show");
            break;
        }
        state.SetIterationTime(times->first / 1000.0);
    }
    state.counters["handled_ms"] = benchmark::Counter(
        handled / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
    SendMouse(*view, QEvent::MouseButtonRelease, far, Qt::NoButton);
    QApplication::processEvents();
    state.counters["selected"] = static_cast<double>(controller.SelectionCount());
    CloseAll(editor);
}
BENCHMARK(BM_SelectionRectangleMovement)
    ->ArgName("crossing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A click on a row of the hierarchy tree with all its 100,000 rows selected, with everything it sets
// off, until the level view's frame is on the screen: a plain click (the selection becomes that row)
// or a Ctrl+click (that row leaves the selection, or comes back).
void BM_TreeClickWith100kSelected(benchmark::State& state) {
    Editor& editor = Shared();
    CdocMain* document = Open(editor, LevelPath());
    CviewLevel* view = editor.frame.ActiveView();
    auto* tree = editor.frame.findChild<CtreeLevelHierarchy*>();
    if (document == nullptr || view == nullptr) {
        state.SkipWithError("the level did not open");
        return;
    }
    EditController& controller = *EditController::Of(*document);
    const bool control = state.range(0) != 0;
    QWidget* viewport = tree->viewport();
    const int rowHeight = tree->RowHeight();
    editor.frame.OnCommand(CommandSelectAll);
    FrameFrom(*view, Clock::now());
    int row = 3;
    for (auto _ : state) {
        if (!control) {
            state.PauseTiming();
            editor.frame.OnCommand(CommandSelectAll);
            FrameFrom(*view, Clock::now());
            state.ResumeTiming();
        }
        const QPoint at(40, row * rowHeight + rowHeight / 2);
        const auto start = Clock::now();
        const Qt::KeyboardModifiers modifiers = control ? Qt::ControlModifier : Qt::NoModifier;
        SendMouse(*viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
        SendMouse(*viewport, QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
        if (!FrameFrom(*view, start)) {
            state.SkipWithError("the frame did not show");
            break;
        }
        row = row == 3 ? 6 : 3;
    }
    state.counters["selected_after"] = static_cast<double>(controller.SelectionCount());
    CloseAll(editor);
}
BENCHMARK(BM_TreeClickWith100kSelected)->ArgName("ctrl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Select All, then Select None, of a million entities from the menu command, each timed until the
// next frame of the level view is on the screen, the panels refreshed and painted on the way.
void BM_SelectAllAndNoneOfAMillionToTheFrame(benchmark::State& state) {
    Editor& editor = Shared();
    CdocMain* document = Open(editor, MillionLevelPath());
    CviewLevel* view = editor.frame.ActiveView();
    if (document == nullptr || view == nullptr) {
        state.SkipWithError("the level did not open");
        return;
    }
    EditController& controller = *EditController::Of(*document);
    double all = 0.0;
    double none = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        editor.frame.OnCommand(CommandSelectAll);
        const auto selected = FrameFrom(*view, start);
        const int count = controller.SelectionCount();
        start = Clock::now();
        editor.frame.OnCommand(CommandSelectNone);
        const auto cleared = FrameFrom(*view, start);
        if (!selected || !cleared || count != document->GetEntityCount()) {
            state.SkipWithError("the selection did not show");
            break;
        }
        all += selected->first;
        none += cleared->first;
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["select_all_ms"] = all / n;
    state.counters["select_none_ms"] = none / n;
    CloseAll(editor);
}
BENCHMARK(BM_SelectAllAndNoneOfAMillionToTheFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The pointer moved over the view of a million-entity level with View > Pick Inside Outlines on, to a
// place where nothing is drawn and back: each movement picks, then looks for a building or tree
// above the pick (here: above nothing, so in the whole level) that holds the point.
void BM_HoverWithPickInside(benchmark::State& state) {
    Editor& editor = Shared();
    CdocMain* document = Open(editor, MillionLevelPath());
    CviewLevel* view = editor.frame.ActiveView();
    if (document == nullptr || view == nullptr || !EditController::Of(*document)->PickInside()) {
        state.SkipWithError("the level did not open with Pick Inside Outlines on");
        return;
    }
    std::vector<QPoint> empty;
    for (int y = 20; y < view->height() - 20 && empty.size() < 2; y += 37) {
        for (int x = 20; x < view->width() - 20 && empty.size() < 2; x += 41) {
            if (view->PickEntity({x, y}) < 0) {
                empty.emplace_back(x, y);
            }
        }
    }
    if (empty.size() < 2) {
        state.SkipWithError("no empty place in the view");
        CloseAll(editor);
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        SendMouse(*view, QEvent::MouseMove, empty[next], Qt::NoButton);
        next = 1 - next;
    }
    CloseAll(editor);
}
BENCHMARK(BM_HoverWithPickInside)->Unit(benchmark::kMicrosecond);

// How long an autosave holds up the interface: the longest turn of the event loop while the level's
// text is made in slices (the first slice included), the text handed to the writer thread, which
// writes and syncs the file meanwhile (not timed); "text_ms" is how long making the text took in all.
void BM_AutosaveHoldsUpTheInterface(benchmark::State& state) {
    Editor& editor = Shared();
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("marvane-frame-bench-autosave-" + std::to_string(count) + ".kv"))
                              .string();
    GenerateLevel(p, count, 40);
    CdocMain* document = Open(editor, QString::fromStdString(p));
    if (document == nullptr) {
        state.SkipWithError("the level did not open");
        return;
    }
    document->FlipHorizontal();
    Autosave& autosave = editor.frame.AutosaveFiles();
    double text = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        autosave.WriteNow(*document);
        double longest = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        while (autosave.Making(*document)) {
            const auto turn = std::chrono::steady_clock::now();
            QApplication::processEvents();
            longest = std::max(
                longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - turn).count());
        }
        text += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(longest);
        autosave.Flush();
    }
    state.counters["text_ms"] = benchmark::Counter(text / static_cast<double>(state.iterations()));
    if (autosave.FileOf(*document).empty() || !std::filesystem::exists(autosave.FileOf(*document))) {
        state.SkipWithError("no recovery file was written");
    }
    CloseAll(editor);
}
BENCHMARK(BM_AutosaveHoldsUpTheInterface)
    ->ArgName("entities")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The resident memory of the process in megabytes, from /proc.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

// A million entities of ordinary sizes (points within 40 units of their place over 200,000 x 200,000
// units) opened to the first frame on the screen, then Fit Level until that frame is on the screen,
// then one more fitted frame; the resident memory with the level open at 100% and fitted. A frame drawn
// in parts counts until its first part is on the screen and, as "whole", until its last.
void BM_OpenMillionAndFit(benchmark::State& state) {
    Editor& editor = Shared();
    const QString path = MillionLevelPath();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CdocMain* document = Open(editor, path);
        const auto opened = std::chrono::steady_clock::now();
        const double openedMegabytes = ResidentMegabytes();
        CviewLevel* view = editor.frame.ActiveView();
        if (document == nullptr || view == nullptr) {
            state.SkipWithError("the level did not open");
            break;
        }
        editor.frame.OnCommand(CommandFitLevel);
        const bool fitted = WaitForFrame(*view);
        const auto fit = std::chrono::steady_clock::now();
        // A frame longer than a paint's budget is drawn in parts, one paint each.
        bool whole = fitted;
        while (whole && view->Drawing()) {
            whole = WaitForFrame(*view);
        }
        const auto fitWhole = std::chrono::steady_clock::now();
        view->Invalidate();
        bool again = WaitForFrame(*view);
        const auto second = std::chrono::steady_clock::now();
        while (again && view->Drawing()) {
            again = WaitForFrame(*view);
        }
        const auto secondWhole = std::chrono::steady_clock::now();
        state.PauseTiming();
        if (!whole || !again) {
            state.SkipWithError("the fitted frame did not show");
        }
        const auto ms = [](auto a, auto b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        state.counters["open_ms"] = ms(start, opened);
        state.counters["fit_frame_ms"] = ms(opened, fit);
        state.counters["fit_frame_whole_ms"] = ms(opened, fitWhole);
        state.counters["next_fitted_frame_ms"] = ms(fitWhole, second);
        state.counters["next_fitted_frame_whole_ms"] = ms(fitWhole, secondWhole);
        state.counters["resident_opened_mb"] = openedMegabytes;
        state.counters["resident_fitted_mb"] = ResidentMegabytes();
        CloseAll(editor);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMillionAndFit)->Unit(benchmark::kMillisecond)->Iterations(1);

// What start-up does before the "Recover Levels" dialog is on the screen when editors of an earlier
// boot left range(0) levels of 20 entities in the recovery folder: the folder scanned, the newest
// levels read, the dialog filled and shown. The goal for 5,000 levels is under a second.
void BM_RecoverLevelsDialogShows(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const std::string folder =
        (std::filesystem::temp_directory_path() / "marvane-frame-bench-recovery").string();
    std::filesystem::remove_all(folder);
    std::string error;
    if (!RecoveryFiles::MakeFolder(folder, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string level;
    for (int i = 0; i < 20; ++i) {
        level += "Tree 0 255 0 null 1.0 2 " + std::to_string(i * 100) + " 0 " + std::to_string(i * 100 + 30) +
                 " 0\r\n";
    }
    for (int i = 0; i < count; ++i) {
        RecoveryDescription description;
        description.path = folder + "/level" + std::to_string(i) + ".kv";
        description.title = "level" + std::to_string(i) + ".kv";
        description.time = 1766714400 + i;
        description.owner = ProcessIdentity::Current();
        description.owner.boot = "an earlier boot";
        const std::string name = "autosave-" + std::to_string(i);
        std::ofstream(RecoveryFiles::LevelFile(folder, name), std::ios::binary) << level;
        std::ofstream(RecoveryFiles::DescriptionFile(folder, name), std::ios::binary) << description.Format();
    }
    const EditorServices services;
    std::size_t offered = 0;
    for (auto _ : state) {
        LevelRecovery::Setup setup;
        setup.check = [&services](const std::string& file) { return ReadAsLevel(services, file); };
        const LevelRecovery recovery(folder, setup);
        CdialogRecoverLevels dialog(recovery.Offers(), recovery.MoreText());
        dialog.show();
        for (int i = 0;
             i < 10000 && (dialog.windowHandle() == nullptr || !dialog.windowHandle()->isExposed()); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        offered = recovery.Offers().size();
    }
    std::filesystem::remove_all(folder);
    if (offered != static_cast<std::size_t>(count)) {
        state.SkipWithError("not every level was offered");
    }
}
BENCHMARK(BM_RecoverLevelsDialogShows)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    const std::string settings = (std::filesystem::temp_directory_path() / "marvane-bench-settings").string();
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    setenv("XDG_DATA_HOME", settings.c_str(), 1);
    setenv("XDG_STATE_HOME", settings.c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SharedSlot().reset();
    return 0;
}
