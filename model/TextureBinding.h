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
    // otherwise on, in replace mode, with the texture bound by the current TextureBinder (without one,
    // the image and its mipmaps are loaded into the current texture).
    void Apply() const;
};

// Binds textures as texture objects of one GL context, uploading each once. Whoever draws into a context
// installs that context's binder for the time of the drawing (UseTextureBinder), on its own thread.
class TextureBinder {
public:
    virtual ~TextureBinder() = default;
    virtual void Bind(const Texture& texture) = 0;

    static TextureBinder* Current() { return current; }

private:
    friend class UseTextureBinder;
    // Each thread draws into its own context.
    static inline thread_local TextureBinder* current = nullptr;
};

// Installs a binder for its lifetime and puts the previous one back.
class UseTextureBinder {
public:
    explicit UseTextureBinder(TextureBinder* binder) : previous(TextureBinder::current) {
        TextureBinder::current = binder;
    }
    ~UseTextureBinder() { TextureBinder::current = previous; }
    UseTextureBinder(const UseTextureBinder&) = delete;
    UseTextureBinder& operator=(const UseTextureBinder&) = delete;

private:
    TextureBinder* previous;
};
