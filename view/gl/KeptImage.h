#pragma once

#include <GL/gl.h>

// A copy of a rectangle of the framebuffer kept in a texture of the current GL context, so that a
// frame whose level picture has not changed puts it back instead of drawing the level again. Put
// back, every pixel (alpha too) is the one copied. The texture belongs to its context: Release must
// run while that context is still current.
class KeptImage {
public:
    KeptImage() = default;
    KeptImage(const KeptImage&) = delete;
    KeptImage& operator=(const KeptImage&) = delete;

    // Copies the rectangle of physical pixels (from the bottom left) of the current framebuffer.
    void Keep(int x, int y, int width, int height);
    // Whether a copy of exactly that rectangle is kept.
    bool Holds(int x, int y, int width, int height) const {
        return texture != 0 && left == x && bottom == y && w == width && h == height;
    }
    // Draws the copy back where it came from, over whatever is there.
    void Restore() const;
    void Release();

private:
    GLuint texture = 0;
    int left = 0;
    int bottom = 0;
    int w = 0;
    int h = 0;
};
