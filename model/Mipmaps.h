#pragma once

class Image;

// Loads image with its mipmaps into the GL_TEXTURE_2D texture bound in the current GL context:
// 3 components, the image's top row as texture row t = 0. A side that is not a power of two is
// scaled first, to the size GLU's mipmap builder would choose itself (100 x 64 to 128 x 64), because
// that builder's own resizing blackens the last row of some sizes (100 x 64, 5 x 4, 3 x 2) and the
// whole of others (5 x 1). Returns false when nothing could be loaded.
bool BuildMipmaps(const Image& image);
