#pragma once

#include "TextureBinding.h"

#include <GL/gl.h>

#include <unordered_map>

// The texture objects of one GL context: each library texture is uploaded with its mipmaps the first
// time it is bound in the context, and bound by name after that. Objects belong to their context, so
// Release must run while that context is still current (before it is destroyed).
class ContextTextures : public TextureBinder {
public:
    ContextTextures() = default;
    ContextTextures(const ContextTextures&) = delete;
    ContextTextures& operator=(const ContextTextures&) = delete;

    void Bind(const Texture& texture) override;
    // Deletes every texture object; the context they were made in must be current.
    void Release();
    // Forgets the objects without deleting them, for a context that is already gone.
    void Forget() { objects.clear(); }
    int GetObjectCount() const { return static_cast<int>(objects.size()); }

private:
    std::unordered_map<const Texture*, GLuint> objects;
};
