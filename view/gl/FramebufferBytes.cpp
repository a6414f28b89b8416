/*
 * Finds the bytes a framebuffer stores for float colour components by drawing each value as a grey
 * pixel and reading it back. Want queues values not yet known, Learn draws the queue and records a
 * byte per channel, and Find then answers from that table without touching GL. All three look
 * values up through Key, so 1.5 and 1.0 share an entry. Learn needs a current GL context.
 */
#include "FramebufferBytes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

std::uint32_t FramebufferBytes::Key(float value) {
    // GL clamps colours to 0 .. 1 before it converts them, so that a level's values, which its file
    // may put anywhere, come down to a few hundred.
    const float drawn = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    std::uint32_t bits = 0;
    // A NaN passes both comparisons above unchanged; keyed by its bits it can still be found
    // again, which a float key would not allow.
    std::memcpy(&bits, &drawn, sizeof bits);
    return bits;
}

bool FramebufferBytes::Find(const float* rgb, std::uint32_t& rgba) const {
    std::uint8_t bytes[4] = {0, 0, 0, 0xFF};
    for (int c = 0; c < 3; ++c) {
        const auto found = known.find(Key(rgb[c]));
        if (found == known.end()) {
            // The caller's rgba is left untouched here.
            return false;
        }
        bytes[c] = found->second[c];
    }
    std::memcpy(&rgba, bytes, sizeof rgba);
    return true;
}

void FramebufferBytes::Want(float value) {
    const std::uint32_t key = Key(value);
    // The set keeps a repeated value from taking a second pixel in Learn.
    if (!known.contains(key) && wantedKeys.insert(key).second) {
        wanted.push_back(value);
    }
}

void FramebufferBytes::Learn(int x, int y, int width, int viewportWidth, int viewportHeight) {
    if (wanted.empty() || width <= 0 || viewportWidth <= 0 || viewportHeight <= 0) {
        return;
    }
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_BLEND);
    glPointSize(1.0f);
    glViewport(0, 0, viewportWidth, viewportHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewportWidth, 0.0, viewportHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    std::vector<std::uint8_t> row;
    // With 600 values and a width of 256 the passes draw 256, 256 and 88 points, over the same
    // pixels, so each pass is read back before the next.
    for (std::size_t first = 0; first < wanted.size(); first += static_cast<std::size_t>(width)) {
        const std::size_t count = std::min(wanted.size() - first, static_cast<std::size_t>(width));
        glBegin(GL_POINTS);
        for (std::size_t i = 0; i < count; ++i) {
            const float v = wanted[first + i];
            glColor3f(v, v, v);
            // One unit is one pixel in this projection, so the half puts the point on the pixel's
            // centre.
            glVertex2f(static_cast<float>(x + i) + 0.5f, static_cast<float>(y) + 0.5f);
        }
        glEnd();
        row.assign(4 * count, 0);
        glReadPixels(x, y, static_cast<GLsizei>(count), 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        for (std::size_t i = 0; i < count; ++i) {
            known[Key(wanted[first + i])] = {row[4 * i], row[4 * i + 1], row[4 * i + 2]};
        }
    }
    wanted.clear();
    wantedKeys.clear();
    // glPushAttrib saves the matrix mode but not the matrices, so both are popped by hand.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
}

void FramebufferBytes::Forget() {
    known.clear();
    wanted.clear();
    wantedKeys.clear();
}
