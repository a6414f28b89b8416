/*
 * Creates a headless GL context, gives it a viewport, texture parameters and a pixel-per-unit
 * projection, and reads single pixels back. The constructor sets ok last, so a context error
 * leaves it false with none of this file's GL setup done.
 */
#include "OffscreenGl.h"

#include "HeadlessContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

struct OffscreenGl::State {
    // Must stay above context, which is built from it and is destroyed before it.
    HeadlessDisplay display;
    HeadlessContext context;

    State(int width, int height, bool depth) : display(depth), context(display, width, height) {}
};

OffscreenGl::OffscreenGl(int width_, int height_, bool depth)
    : state(std::make_unique<State>(width_, height_, depth)), width(width_), height(height_) {
    if (!state->context.Error().empty()) {
        return;
    }
    glViewport(0, 0, width, height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    SetLevelProjection();
    ok = true;
}

OffscreenGl::~OffscreenGl() = default;

void OffscreenGl::SetLevelProjection() const {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The halves are integer divisions: a width of 5 gives -2 to 3, still 5 units across, so odd
    // sizes keep one unit per pixel.
    gluOrtho2D(-(width / 2), width - width / 2, -(height / 2), height - height / 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

unsigned OffscreenGl::ReadPixel(int x, int y) const {
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return (unsigned(rgba[0]) << 16) | (unsigned(rgba[1]) << 8) | rgba[2];
}
