/*
 * Copies texture bindings and turns them into GL texture state; a copy shares the Texture by
 * pointer.
 */
#include "TextureBinding.h"

#include "Mipmaps.h"
#include "Texture.h"

#include <GL/gl.h>

bool TextureBinding::CopyFrom(const TextureBinding& other) {
    enabled = other.enabled;
    scale = other.scale;
    texture = other.texture;
    missingWord = other.missingWord;
    return true;
}

void TextureBinding::Apply() const {
    if (!enabled || !texture) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Without a binder, BuildMipmaps runs on every call, and GetImage decodes the file if it has
    // not been decoded yet.
    if (TextureBinder* binder = TextureBinder::Current()) {
        binder->Bind(*texture);
    } else if (const Image* image = texture->GetImage()) {
        BuildMipmaps(*image);
    }
}
