#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// All the drawing's threads are started here: a frame's geometry, its queries and its pixel layer share
// them out through these two helpers.

// How many consecutive chunks of [0, count) to share among threads: one a thread, each of at least
// perChunk items, no more than maxChunks, and one when the machine has a single core.
inline std::size_t ChunkCount(std::size_t count, std::size_t perChunk, std::size_t maxChunks) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(std::min({cores, maxChunks, count / std::max<std::size_t>(perChunk, 1)}),
                      std::size_t{1}, std::max<std::size_t>(maxChunks, 1));
}

// Calls work(chunk, first, last) for each of chunks consecutive chunks of [0, count), on a thread each
// (the calling thread takes the first), and returns once all have returned.
template <class Work> void ForEachChunk(std::size_t chunks, std::size_t count, const Work& work) {
    if (chunks <= 1) {
        work(std::size_t{0}, std::size_t{0}, count);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(chunks - 1);
    for (std::size_t c = 1; c < chunks; ++c) {
        helpers.emplace_back(
            [&work, c, chunks, count] { work(c, count * c / chunks, count * (c + 1) / chunks); });
    }
    work(std::size_t{0}, std::size_t{0}, count / chunks);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

// Calls work(thread, first, last) for runs of at most run items of [0, count), handed out in order to
// threads threads as each becomes free (the calling thread is thread 0), and returns once all are done:
// for items whose costs vary.
template <class Work>
void ForEachRun(std::size_t threads, std::size_t count, std::size_t run, const Work& work) {
    run = std::max<std::size_t>(run, 1);
    if (threads <= 1) {
        for (std::size_t first = 0; first < count; first += run) {
            work(std::size_t{0}, first, std::min(count, first + run));
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto take = [&](std::size_t thread) {
        for (std::size_t first; (first = next.fetch_add(run)) < count;) {
            work(thread, first, std::min(count, first + run));
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        helpers.emplace_back(take, t);
    }
    take(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}
