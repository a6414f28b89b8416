#include "TextureBinding.h"

#include "Texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

bool TextureBinding::CopyFrom(const TextureBinding& other) {
    enabled = other.enabled;
    scale = other.scale;
    texture = other.texture;
    return true;
}

void TextureBinding::Apply() const {
    if (!enabled || !texture) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (TextureBinder* binder = TextureBinder::Current()) {
        binder->Bind(*texture);
    } else {
        BuildTextureMipmaps(*texture);
    }
}

void BuildTextureMipmaps(const Texture& texture) {
    if (!texture.image || texture.image->Width() == 0 || texture.image->Height() == 0) {
        return;
    }
    const Image& image = *texture.image;
    const std::vector<unsigned char> pixels = image.ToBgr24();
    // The image's top row becomes texture row t = 0.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image.Width(), image.Height(), GL_BGR_EXT, GL_UNSIGNED_BYTE,
                      pixels.data());
}
