#pragma once

#include "Image.h"

#include <optional>

// One file of the textures folder; a file that is not a readable image still gives a Texture, without image.
class Texture {
public:
    explicit Texture(std::optional<Image> image_) : image(std::move(image_)) {}

    const std::optional<Image> image;
};
