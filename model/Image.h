#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A decoded image file: width by height pixels, rows from the top, each pixel 0xAARRGGBB.
class Image {
public:
    Image(int width, int height, std::vector<std::uint32_t> pixels);

    // Decodes any common image format; nothing when the file is missing, is no regular file (a named
    // pipe, a device, a folder), is not a readable image, or does not fit in memory. The decoder
    // refuses images above a few hundred megabytes unless anySize is set.
    static std::optional<Image> Load(const std::string& path, bool anySize = false);

    int Width() const { return width; }
    int Height() const { return height; }
    std::uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // Three bytes per pixel in the order blue, green, red, rows from the top, each row padded to a
    // multiple of four bytes: what an unpack alignment of 4 with GL_BGR_EXT expects.
    std::vector<unsigned char> ToBgr24() const;

private:
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};
