#include "ParallelFor.h"

#include "ThreadPool.h"

#include <algorithm>

namespace {

// Below this many items a part costs more to hand over than it saves.
constexpr std::size_t kItemsAPart = 20000;

} // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    ThreadPool& pool = ThreadPool::Shared();
    const std::size_t parts = pool.Parts(count, kItemsAPart);
    if (parts <= 1) {
        work(0, count);
        return;
    }
    const std::size_t share = (count + parts - 1) / parts;
    pool.ForEach(parts, [&](std::size_t part) {
        const std::size_t begin = std::min(count, part * share);
        work(begin, std::min(count, begin + share));
    });
}
