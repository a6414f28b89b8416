#pragma once

#include <memory>

// A current GL 2.1 compatibility context on Mesa's surfaceless EGL platform, drawing into a
// width x height RGBA framebuffer object, with a depth buffer when asked. Needs no window server.
class OffscreenGl {
public:
    OffscreenGl(int width, int height, bool depth = false);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    bool Ok() const { return ok; }
    int Width() const { return width; }
    int Height() const { return height; }

    // Sets the projection a level view uses: one level unit per pixel, origin at the centre.
    void SetLevelProjection() const;
    // Reads one pixel (x right, y up from the bottom-left) as 0xRRGGBB.
    unsigned ReadPixel(int x, int y) const;

private:
    struct State;
    std::unique_ptr<State> state;
    bool ok = false;
    int width;
    int height;
};
