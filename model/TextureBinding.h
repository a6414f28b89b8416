#pragma once

#include <string>

class Texture;

// An entity's reference to a library texture, with its texture scale and an on/off switch.
class TextureBinding {
public:
    bool enabled = true;
    double scale = 1.0;
    const Texture* texture = nullptr; // owned by the TextureLibrary
    // The texture word of a level line that named no file of the textures folder, kept so that
    // saving writes it back as it was read. It stands in the line only while the binding has no
    // library texture, so choosing a texture replaces it.
    std::string missingWord;

    // Takes the other binding's enabled flag, scale, texture and missing word.
    bool CopyFrom(const TextureBinding& other);

    // Prepares GL texturing for the geometry that follows: off when disabled or without texture,
    // otherwise on, in replace mode, with the image and its mipmaps loaded into the current texture.
    void Apply() const;
};
