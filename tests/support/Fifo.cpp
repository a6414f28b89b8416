#include "Fifo.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

bool MakeFifo(const std::string& path) {
    return mkfifo(path.c_str(), 0600) == 0;
}

bool FinishesWithin(std::chrono::milliseconds timeout, const std::function<void()>& work,
                    const std::vector<std::string>& fifos) {
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool inTime = done;
    // Work blocked on something other than the fifos would hold the test for ever: it ends the test
    // program instead, which names the test that was running.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            std::fprintf(stderr, "FinishesWithin: the work is still blocked with its fifos opened\n");
            std::abort();
        }
        for (const std::string& fifo : fifos) {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                close(fd);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    return inTime;
}
