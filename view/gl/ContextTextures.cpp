/*
 * Maps a texture's address to its GL name. Bind adds an entry on a miss and leaves the texture's
 * object bound to GL_TEXTURE_2D either way; Release empties the map, so a later Bind creates and
 * uploads again.
 */
#include "ContextTextures.h"

#include "Mipmaps.h"
#include "Texture.h"

#include <vector>

void ContextTextures::Bind(const Texture& texture) {
    const auto found = objects.find(&texture);
    if (found != objects.end()) {
        glBindTexture(GL_TEXTURE_2D, found->second);
        return;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // What a context's default texture is given once is set on every object of its own.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // BuildMipmaps is given no name, so the new object must already be bound when it runs.
    if (const Image* image = texture.GetImage()) {
        BuildMipmaps(*image);
    }
    objects.emplace(&texture, name);
}

void ContextTextures::Release() {
    std::vector<GLuint> names;
    names.reserve(objects.size());
    for (const auto& [texture, name] : objects) {
        names.push_back(name);
    }
    if (!names.empty()) {
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    }
    objects.clear();
}
