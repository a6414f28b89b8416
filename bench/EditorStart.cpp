// The editor started on a level, as `marvane LEVEL` starts it, until the level's first frame is on
// the screen: prints how long after the process started that was and the process's resident memory
// then (VmRSS, and its peak VmHWM), and ends at once, so that the whole process's time is the time to
// the first frame. With --settle it first waits until the level's checks have a result and prints the
// memory again; with --frames N it then draws N more frames of the level, a view's width to the
// right each, and prints the longest. Needs an X server with GL (tests/support/with-xvfb). Settings,
// recent files and recovery files go to a temporary folder, so that the start is always a first one.

#include "CappMain.h"
#include "CframeMain.h"
#include "CviewLevel.h"
#include "IssuesDock.h"
#include "IssuesPanel.h"
#include "LevelIssues.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Seconds since the process started, from its start time in /proc (in clock ticks since boot).
double SinceStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    // The fields after the command's name, which may hold spaces, start after its closing bracket.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0.0;
    }
    std::vector<std::string> fields;
    std::size_t i = close + 2;
    while (i < text.size()) {
        const std::size_t end = text.find(' ', i);
        fields.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
        if (end == std::string::npos) {
            break;
        }
        i = end + 1;
    }
    // starttime is field 22 of the line, the 20th after the name.
    if (fields.size() < 20) {
        return 0.0;
    }
    const double started = std::stod(fields[19]) / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
}

// VmRSS and VmHWM from /proc, in megabytes.
void Memory(double& resident, double& peak) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            resident = std::stod(line.substr(6)) / 1024.0;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::stod(line.substr(6)) / 1024.0;
        }
    }
}

void PrintMemory(const char* when, double seconds) {
    double resident = 0, peak = 0;
    Memory(resident, peak);
    std::printf("%s %.3f s after the start: resident %.0f MB, peak %.0f MB\n", when, seconds, resident, peak);
    std::fflush(stdout);
}

// Runs the event loop until the view presents a frame, for at most timeoutMs; false on the timeout.
bool WaitForFrame(CviewLevel& view, int timeoutMs) {
    QEventLoop loop;
    bool presented = false;
    const auto connection = QObject::connect(&view, &QOpenGLWidget::frameSwapped, &loop, [&] {
        presented = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return presented;
}

// The folder of our own for XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME and
// XDG_RUNTIME_DIR, removed as the program ends.
std::string home;

bool TemporaryHome() {
    char folder[] = "/tmp/marvane-editor-start-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return false;
    }
    home = folder;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        setenv(name, folder, 1);
    }
    return true;
}

// Ends the program at once, without tearing the editor down, leaving no folder behind.
[[noreturn]] void End(int status) {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::_Exit(status);
}

int Usage() {
    std::fprintf(stderr, "usage: marvane-editor-start LEVEL [--settle] [--frames N]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool settle = false;
    int frames = 0;
    std::string level;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--settle") {
            settle = true;
        } else if (arguments[i] == "--frames" && i + 1 < arguments.size()) {
            frames = std::atoi(arguments[++i].c_str());
        } else if (level.empty() && arguments[i].rfind("--", 0) != 0) {
            level = arguments[i];
        } else {
            return Usage();
        }
    }
    if (level.empty() || !TemporaryHome()) {
        return Usage();
    }
    CappMain::SetSurfaceFormat();
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    CappMain marvane;
    if (const auto ended = marvane.InitInstance({argv[0], level})) {
        End(*ended);
    }
    auto* frame = qobject_cast<CframeMain*>(QApplication::activeWindow());
    if (frame == nullptr) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            frame = frame != nullptr ? frame : qobject_cast<CframeMain*>(widget);
        }
    }
    CviewLevel* view = frame != nullptr ? frame->ActiveView() : nullptr;
    if (view == nullptr || !WaitForFrame(*view, 120000)) {
        std::fprintf(stderr, "marvane-editor-start: no frame of %s came\n", level.c_str());
        End(2);
    }
    PrintMemory("first frame", SinceStart());
    if (settle) {
        LevelIssues* issues = frame->Issues()->Panel()->IssuesOf(*frame->GetActiveDocument());
        if (issues == nullptr || !issues->WaitForCurrent(300.0)) {
            std::fprintf(stderr, "marvane-editor-start: the checks gave no result\n");
            End(2);
        }
        PrintMemory("checked", SinceStart());
    }
    double longest = 0.0;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        view->Camera().PanByViewSize(1.0, 0.0);
        view->Invalidate();
        if (!WaitForFrame(*view, 120000)) {
            std::fprintf(stderr, "marvane-editor-start: frame %d did not come\n", i + 2);
            End(2);
        }
        longest = std::max(longest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (frames > 0) {
        std::printf("%d more frames, the longest %.3f s\n", frames, longest);
        PrintMemory("after them", SinceStart());
    }
    // Ends without tearing the level down: the time of the whole process is the time to the frame.
    End(0);
}
