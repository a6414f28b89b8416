#pragma once

#include "Vector3.h"

#include <cstdint>

// Colours go to GL as the bytes the framebuffer would hold for them, so that everything drawn from the
// same colour (a polygon in full, the pixel that stands for it zoomed out) gets the same bytes, and an
// image of pixels can hold them without asking GL. The byte of a component is what GL makes of it as
// its own Draw gives it (single precision, clamped to 0 .. 1): for every colour a level file or the
// colour dialog gives (an integer v times 1/255) that is v itself.
std::uint8_t ColourByte(double component);
// The colour as bytes red, green, blue and an opaque alpha, in memory order.
std::uint32_t PackedColour(const Vector3& colour);
