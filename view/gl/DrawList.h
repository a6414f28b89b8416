#pragma once

#include "DetailLevel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What one frame or pick draws: the entities that may show, by their positions in the document's list
// in increasing order (the top of the drawing order first), each with its class. Frames draw it from
// its end, the pixel layer gathers its pixels and hairlines from it, picks test it from its start.
class DrawList {
public:
    void Clear() { items.clear(); }
    void Add(std::uint32_t position, DrawClass kind) {
        items.push_back(position << 2 | static_cast<std::uint32_t>(kind));
    }
    std::size_t Size() const { return items.size(); }
    std::uint32_t Position(std::size_t i) const { return items[i] >> 2; }
    DrawClass Class(std::size_t i) const { return static_cast<DrawClass>(items[i] & 3u); }

    // Positions from 2^30 on do not fit; no level comes near them.
    static constexpr std::uint32_t kMaxPositions = 1u << 30;

private:
    std::vector<std::uint32_t> items;
};
