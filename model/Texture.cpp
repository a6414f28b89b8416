#include "Texture.h"

Texture::Texture(std::string path_) : path(std::move(path_)), decoded(false) {}

Texture::Texture(std::optional<Image> image_) : decoded(true), image(std::move(image_)) {}

const Image* Texture::GetImage() const {
    if (!decoded) {
        // Textures may be as large as the GL allows, beyond the decoder's usual limit.
        image = Image::Load(path, true);
        decoded = true;
    }
    return image ? &*image : nullptr;
}
