#include "ParallelFor.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Below this many items a second thread costs more than it saves.
constexpr std::size_t kItemsAThread = 20000;

} // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::min({cores, std::size_t(8), std::max<std::size_t>(1, count / kItemsAThread)});
    if (threads <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> running;
    running.reserve(threads - 1);
    const std::size_t share = (count + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t begin = std::min(count, t * share);
        const std::size_t end = std::min(count, begin + share);
        running.emplace_back([&work, begin, end] { work(begin, end); });
    }
    work(0, std::min(count, share));
    for (std::thread& thread : running) {
        thread.join();
    }
}
