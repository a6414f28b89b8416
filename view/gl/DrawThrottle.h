#pragma once

#include <cstddef>

// How many vertices a frame gathers into a part before it draws them: Mesa's software renderer bins a
// part of this size into a scene of a few megabytes.
constexpr std::size_t kDrawPartVertices = 1 << 16;

// Keeps what a frame has handed to GL in parts from piling up. Mesa's software renderer queues every
// flushed part as a scene of its own (tens of megabytes each, up to 64 of them a context) when the
// caller gathers faster than its threads rasterise; a frame drawn in parts on several contexts at once
// then holds far more than its picture. Part lets GL rasterise what was drawn while the next part is
// gathered, and first waits until the part before it is done, so that no more than two are queued.
// Use it on one context, current while it is called.
class DrawThrottle {
public:
    DrawThrottle() = default;
    DrawThrottle(const DrawThrottle&) = delete;
    DrawThrottle& operator=(const DrawThrottle&) = delete;

    // Ends a part: flushes it and waits for the one before.
    void Part();
    // Forgets the part still queued without waiting for it: call it when the frame is done, and before
    // the context goes.
    void Release();

private:
    // A GLsync, kept opaque so that GL's headers stay out of this one.
    void* queued = nullptr;
};
