#pragma once

#include "Vector3.h"

#include <cstdint>

// An 8-bit red, green, blue value with red in the low byte, as the colour swatch holds it.
using SwatchColour = std::uint32_t;

constexpr SwatchColour MakeSwatch(int red, int green, int blue) {
    return static_cast<SwatchColour>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int SwatchRed(SwatchColour c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int SwatchGreen(SwatchColour c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int SwatchBlue(SwatchColour c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// Each component times 255, truncated towards zero, its low 8 bits kept: nothing is clamped, so
// 1.2 shows as 50 and -0.5 as 129, the same integers a level file records.
SwatchColour SwatchFromColour(const Vector3& colour);
// Each byte times the double nearest 1/255.
Vector3 ColourFromSwatch(SwatchColour swatch);
