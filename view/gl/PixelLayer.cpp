#define GL_GLEXT_PROTOTYPES
#include "PixelLayer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

bool PixelLayer::HasDepth() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits >= 24;
}

float PixelLayer::EyeZ(std::uint32_t rank) {
    // glOrtho with near -1 and far 1 puts eye z at window depth (1 - z) / 2.
    return static_cast<float>(1.0 - 2.0 * (4.0 * rank / 16777215.0));
}

void PixelLayer::Prepare() {
    PixelLayer one;
    one.Begin(0, 0, 1, 1);
    // Begin leaves no rows, and DrawPixels would return at once.
    one.y1 = 1;
    one.DrawPixels(false);
    one.DrawPixels(true);
}

void PixelLayer::Begin(int x, int y, int w, int h) {
    left = x;
    bottom = y;
    width = std::max(0, w);
    height = std::max(0, h);
    const std::size_t size = static_cast<std::size_t>(width) * height;
    if (cells.size() != size) {
        cells.assign(size, 0);
    } else {
        // Only the rows the last image held need clearing.
        std::fill(cells.begin() + static_cast<std::size_t>(y0) * width,
                  cells.begin() + static_cast<std::size_t>(std::max(y0, y1)) * width, 0u);
    }
    y0 = y1 = 0;
}

void PixelLayer::DrawPixels(bool colour) const {
    if (y0 >= y1) {
        return;
    }
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows lie packed in cells, so unpack settings left by other code would skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_LOGIC_OP);
    glWindowPos2i(left, bottom + y0);
    const std::uint32_t* first = cells.data() + static_cast<std::size_t>(y0) * width;
    if (colour) {
        // Where no pixel is, the framebuffer keeps what it has.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        glDrawPixels(width, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, first);
    } else {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // GL writes depth only while the depth test is enabled; GL_ALWAYS lets every value
        // through, also the 0 of empty cells.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glDrawPixels(width, y1 - y0, GL_DEPTH_COMPONENT, GL_FLOAT, first);
    }
    glPopClientAttrib();
    glPopAttrib();
}

void PixelLayer::Release() {
    cells = {};
    // A zero size makes Plot ignore every pixel until the next Begin.
    left = bottom = width = height = 0;
    y0 = y1 = 0;
}
