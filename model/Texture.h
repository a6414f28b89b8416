#pragma once

#include "Image.h"

#include <optional>
#include <string>

// One file of the textures folder. Its image is decoded when it is first needed, so that a start
// costs nothing for the textures a session never draws; a file that is not a readable image (or was
// removed since the start) still gives a Texture, without image.
class Texture {
public:
    // A texture whose image is the file at path, decoded on first use.
    explicit Texture(std::string path);
    // A texture with its image already decoded, or without one.
    explicit Texture(std::optional<Image> image);

    // The image, or null when there is none. The first call decodes the file.
    const Image* GetImage() const;

private:
    std::string path;
    mutable bool decoded;
    mutable std::optional<Image> image;
};
