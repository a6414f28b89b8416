#pragma once

#include "ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

// The drawing's work is shared out here, and only here, on the program's pool of threads: a frame's
// geometry, its queries and its pixel layer go through these helpers.

// How many consecutive chunks of [0, count) to share among threads: one a thread of the pool, each of
// at least perChunk items, no more than maxChunks, and one when the pool has a single thread.
inline std::size_t ChunkCount(std::size_t count, std::size_t perChunk, std::size_t maxChunks) {
    const std::size_t threads = ThreadPool::Shared().Size();
    return std::clamp(std::min({threads, maxChunks, count / std::max<std::size_t>(perChunk, 1)}),
                      std::size_t{1}, std::max<std::size_t>(maxChunks, 1));
}

// Calls work(chunk, first, last) for each of chunks consecutive chunks of [0, count) on the pool (the
// calling thread helps), and returns once all have returned.
template <class Work> void ForEachChunk(std::size_t chunks, std::size_t count, const Work& work) {
    if (chunks <= 1) {
        work(std::size_t{0}, std::size_t{0}, count);
        return;
    }
    ThreadPool::Shared().ForEach(
        chunks, [&](std::size_t c) { work(c, count * c / chunks, count * (c + 1) / chunks); });
}

// Calls work(worker, first, last) for runs of at most run items of [0, count), handed out in order to
// workers workers as each becomes free, and returns once all are done: for items whose costs vary. No
// two runs of one worker overlap in time, so that each may keep scratch space of its own.
template <class Work>
void ForEachRun(std::size_t workers, std::size_t count, std::size_t run, const Work& work) {
    run = std::max<std::size_t>(run, 1);
    std::atomic<std::size_t> next{0};
    const auto take = [&](std::size_t worker) {
        for (std::size_t first; (first = next.fetch_add(run)) < count;) {
            work(worker, first, std::min(count, first + run));
        }
    };
    if (workers <= 1) {
        take(0);
        return;
    }
    ThreadPool::Shared().ForEach(workers, take);
}
