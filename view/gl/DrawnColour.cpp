#include "DrawnColour.h"

#include <cmath>
#include <cstring>

std::uint8_t ColourByte(double component) {
    const float value = static_cast<float>(component);
    // Not a number clamps to 1, as Mesa draws it.
    if (!(value < 1.0f)) {
        return 255;
    }
    if (!(value > 0.0f)) {
        return 0;
    }
    // As Mesa converts: value times 255/256 in single precision, then rounded to the nearest 256th, a
    // tie to the even one. Both products are exact in double precision, so that no step is rounded
    // twice whatever the compiler contracts.
    const auto scaled = static_cast<float>(static_cast<double>(value) * (255.0 / 256.0));
    return static_cast<std::uint8_t>(std::nearbyint(static_cast<double>(scaled) * 256.0));
}

std::uint32_t PackedColour(const Vector3& colour) {
    const std::uint8_t bytes[4] = {ColourByte(colour.x), ColourByte(colour.y), ColourByte(colour.z), 0xFF};
    std::uint32_t packed = 0;
    std::memcpy(&packed, bytes, sizeof packed);
    return packed;
}
