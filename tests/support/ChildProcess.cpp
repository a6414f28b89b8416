#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

} // namespace

bool StillRunning(pid_t child, int& status) {
    int result = 0;
    pid_t ended = 0;
    do {
        ended = waitpid(child, &result, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) {
        return true;
    }
    // A child reaped elsewhere, or no child at all, runs no longer either.
    status = ended == child ? result : kStillRunning;
    return false;
}

int WaitForChild(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = kStillRunning;
    auto pause = std::chrono::microseconds(50);
    while (StillRunning(child, status)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            return kStillRunning;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
    return status;
}

bool BecomeNobody() {
    return setgroups(0, nullptr) == 0 && setgid(kNogroup) == 0 && setuid(kNobody) == 0;
}

std::string WhyNobodyCannotRun(const std::string& program) {
    if (geteuid() != 0) {
        return "only root can run code as the user nobody";
    }
    const pid_t child = fork();
    if (child == 0) {
        if (!BecomeNobody()) {
            _exit(2);
        }
        _exit(access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    if (child < 0) {
        return "cannot start a process";
    }
    const int status = WaitForChild(child, std::chrono::seconds(30));
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) {
        return "root cannot become the user nobody here";
    }
    return WEXITSTATUS(status) == 0 ? std::string() : "nobody cannot run the tool from here";
}

bool ProgramFound(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}
