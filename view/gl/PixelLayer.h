#pragma once

#include "ParallelChunks.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The entities a zoomed-out frame draws as single pixels, gathered into an image of the window instead
// of going to GL one point each, with the place of each in the drawing order as the pixel's depth.
// Drawn first, the image lets GL's depth test keep every entity drawn later over it and every one
// drawn earlier under it, as if each of its pixels had been drawn in turn.
//
// Places in the order are ranks from 1, higher drawn later; geometry of a rank is drawn at EyeZ(rank)
// with the depth test GL_GEQUAL. Ranks lie four depth steps of a 24-bit buffer apart, so that GL's
// rounding of either never swaps two. The image takes four bytes a pixel: each holds its rank, then its
// depth and then its colour as the image goes to GL.
class PixelLayer {
public:
    // The highest rank a depth buffer of 24 bits keeps apart from the others.
    static constexpr std::uint32_t kMaxRank = (1u << 22) - 2;
    // Whether the current framebuffer has a depth buffer of at least 24 bits: without one the image can
    // only lie under everything drawn after it.
    static bool HasDepth();
    // The eye z that geometry of rank is drawn at, under a projection of z from -1 to 1.
    static float EyeZ(std::uint32_t rank);
    // Draws an image of one transparent pixel at the bottom left, at depth 0: GL compiles what it
    // draws images with at the first image of a context, which would make the first zoomed-out frame
    // wait for it.
    static void Prepare();

    // Starts an empty image of the window rectangle (physical pixels from the bottom left).
    void Begin(int x, int y, int width, int height);
    // Gives the window pixel (x, y) to rank unless a later rank has it; pixels outside the rectangle
    // are ignored. Threads may plot at once.
    void Plot(int x, int y, std::uint32_t rank) {
        x -= left;
        y -= bottom;
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        std::atomic_ref<std::uint32_t> cell(cells[static_cast<std::size_t>(y) * width + x]);
        std::uint32_t held = cell.load(std::memory_order_relaxed);
        while (held < rank && !cell.compare_exchange_weak(held, rank, std::memory_order_relaxed)) {
        }
    }
    // Once every pixel is plotted, writes their depths (with depth; the depth buffer is expected to be
    // cleared to 0) and then their colours into the framebuffer; colourOf(rank) gives the bytes red,
    // green, blue and alpha in memory order (see PackedColour). The image is spent: the next frame
    // begins another. GL state is left as it was.
    template <class ColourOf> void Draw(const ColourOf& colourOf, bool depth = true);
    // Gives back the image's memory.
    void Release();

private:
    static float Depth(std::uint32_t rank) { return static_cast<float>(4.0 * rank / 16777215.0); }
    // Exact: four depth steps apart, ranks stay far from the rounding of their floats.
    static std::uint32_t RankOf(float depth) {
        return static_cast<std::uint32_t>(std::lround(depth * (16777215.0 / 4.0)));
    }
    // Calls f(at) for each cell of the rows that hold pixels, on several threads.
    template <class F> void EachCell(const F& f);
    void DrawPixels(bool colour) const;

    int left = 0;
    int bottom = 0;
    int width = 0;
    int height = 0;
    // Rows y0 .. y1 - 1 hold the pixels once their depths are known.
    int y0 = 0, y1 = 0;
    std::vector<std::uint32_t> cells;
};

template <class F> void PixelLayer::EachCell(const F& f) {
    if (y0 >= y1) {
        return;
    }
    const auto rows = static_cast<std::size_t>(y1 - y0);
    const std::size_t chunks = ChunkCount(rows * width, 1 << 17, 8);
    ForEachChunk(chunks, rows, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t at = (y0 + first) * width, end = (y0 + last) * width; at < end; ++at) {
            f(at);
        }
    });
}

template <class ColourOf> void PixelLayer::Draw(const ColourOf& colourOf, bool depth) {
    const auto rows = static_cast<std::size_t>(height);
    const std::size_t chunks = ChunkCount(rows * width, 1 << 17, 8);
    std::vector<int> firsts(chunks, height);
    std::vector<int> lasts(chunks, 0);
    ForEachChunk(chunks, rows, [&](std::size_t chunk, std::size_t first, std::size_t last) {
        for (std::size_t y = first; y < last; ++y) {
            bool any = false;
            for (std::size_t at = y * width, end = at + width; at < end; ++at) {
                const std::uint32_t rank = cells[at];
                if (rank == 0) {
                    continue;
                }
                const float z = Depth(rank);
                std::memcpy(&cells[at], &z, sizeof z);
                any = true;
            }
            if (any) {
                firsts[chunk] = std::min(firsts[chunk], static_cast<int>(y));
                lasts[chunk] = static_cast<int>(y) + 1;
            }
        }
    });
    y0 = height;
    y1 = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        y0 = std::min(y0, firsts[c]);
        y1 = std::max(y1, lasts[c]);
    }
    if (depth) {
        DrawPixels(false);
    }
    EachCell([&](std::size_t at) {
        float z = 0.0f;
        std::memcpy(&z, &cells[at], sizeof z);
        cells[at] = z > 0.0f ? colourOf(RankOf(z)) : 0u;
    });
    DrawPixels(true);
}
