#pragma once

class Texture;

// An entity's reference to a library texture, with its texture scale and an on/off switch.
class TextureBinding {
public:
    bool enabled = true;
    double scale = 1.0;
    const Texture* texture = nullptr; // owned by the TextureLibrary

    bool CopyFrom(const TextureBinding& other);

    // Prepares GL texturing for the geometry that follows: off when disabled or without texture,
    // otherwise on, in replace mode, with the image and its mipmaps loaded into the current texture.
    void Apply() const;
};
