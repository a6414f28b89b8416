#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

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
