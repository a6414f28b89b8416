#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The bytes the current framebuffer holds for colour components drawn as floats, as its GL converts
// them: an image that stands in for drawn pixels must hold exactly those. Each value is asked of GL
// once, by drawing it and reading it back.
class FramebufferBytes {
public:
    // The colour (red, green, blue) as the framebuffer holds it, packed as bytes red, green, blue and
    // an opaque alpha in memory order; false when a component has not been learnt yet.
    bool Find(const float* rgb, std::uint32_t& rgba) const;
    bool Knows(float value) const { return known.contains(Key(value)); }
    // The value GL is given for a component, by which it is known.
    static std::uint32_t Key(float value);
    // Notes a component value for Learn to ask GL for, unless it is known.
    void Want(float value);
    bool Wanting() const { return !wanted.empty(); }
    // Draws each wanted value along the row y of the window from x, width pixels at a time, and reads
    // them back. It spoils what those pixels held: call it before a frame clears them.
    void Learn(int x, int y, int width, int viewportWidth, int viewportHeight);
    // For another context, which may convert otherwise.
    void Forget();

private:
    // By the bits of a float, its byte in the red, green and blue channels.
    std::unordered_map<std::uint32_t, std::array<std::uint8_t, 3>> known;
    std::vector<float> wanted;
    std::unordered_set<std::uint32_t> wantedKeys;
};
