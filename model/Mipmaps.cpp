#include "Mipmaps.h"

#include "Image.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <new>
#include <vector>

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

namespace {

// GLU's rounding of a side to a power of two: the highest power of two not above it, doubled when
// the side's next lower bit is set too (100 to 128, 5 to 4, 3 to 4, 6 to 8).
GLint NearestPower(GLint value) {
    GLint power = 1;
    while (value != 1 && value != 3) {
        value >>= 1;
        power *= 2;
    }
    return value == 3 ? power * 4 : power;
}

// The level-0 size that GLU's mipmap builder settles on for a width x height image: the sides
// rounded to powers of two, then halved together until the context accepts level 1 of them.
void FittedSize(GLint width, GLint height, GLint& fittedWidth, GLint& fittedHeight) {
    fittedWidth = NearestPower(width);
    fittedHeight = NearestPower(height);
    while (fittedWidth > 1 || fittedHeight > 1) {
        const GLint halfWidth = fittedWidth > 1 ? fittedWidth / 2 : 1;
        const GLint halfHeight = fittedHeight > 1 ? fittedHeight / 2 : 1;
        glTexImage2D(GL_PROXY_TEXTURE_2D, 1, 3, halfWidth, halfHeight, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                     nullptr);
        GLint accepted = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &accepted);
        if (accepted != 0) {
            return;
        }
        fittedWidth = halfWidth;
        fittedHeight = halfHeight;
    }
}

// Bytes of a row of width BGR pixels at an alignment of 4.
std::size_t RowBytes(GLint width) {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
}

} // namespace

bool BuildMipmaps(const Image& image) {
    const GLint width = image.Width();
    const GLint height = image.Height();
    if (width <= 0 || height <= 0) {
        return false;
    }
    // GLU reads and writes pixels by the pixel-store state; make it match the rows of ToBgr24.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    for (const GLenum alignment : {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT}) {
        glPixelStorei(alignment, 4);
    }
    for (const GLenum name :
         {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES,
          GL_UNPACK_LSB_FIRST, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES,
          GL_PACK_LSB_FIRST}) {
        glPixelStorei(name, 0);
    }
    bool loaded = false;
    try {
        std::vector<unsigned char> pixels = image.ToBgr24();
        GLint fittedWidth = width;
        GLint fittedHeight = height;
        FittedSize(width, height, fittedWidth, fittedHeight);
        bool scaled = true;
        if (fittedWidth != width || fittedHeight != height) {
            std::vector<unsigned char> fitted(RowBytes(fittedWidth) * static_cast<std::size_t>(fittedHeight));
            scaled = gluScaleImage(GL_BGR_EXT, width, height, GL_UNSIGNED_BYTE, pixels.data(), fittedWidth,
                                   fittedHeight, GL_UNSIGNED_BYTE, fitted.data()) == 0;
            pixels.swap(fitted);
        }
        loaded = scaled && gluBuild2DMipmaps(GL_TEXTURE_2D, 3, fittedWidth, fittedHeight, GL_BGR_EXT,
                                             GL_UNSIGNED_BYTE, pixels.data()) == 0;
    } catch (const std::bad_alloc&) {
        loaded = false;
    }
    glPopClientAttrib();
    return loaded;
}
