#pragma once

#include "BoundingBox.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// A uniform grid of square cells holding values (ids) by the boxes they cover, so that what lies near
// a place is found without looking at everything. A value is listed in every cell its box covers;
// boxes wider than a few dozen cells are kept apart and offered to every query. A query may offer a
// value more than once.
class SpatialGrid {
public:
    explicit SpatialGrid(double cellSize = 1.0);

    // Empties the grid and gives it a new cell size (a positive, finite number; others give 1).
    void Clear(double cellSize);
    double CellSize() const { return cell; }
    // Room for about this many occupied cells.
    void Reserve(std::size_t count) { cells.reserve(count); }

    void Insert(std::uint64_t value, const BoundingBox& box);
    // Takes value out of the cells that box covers; box must be the one it was inserted with.
    void Remove(std::uint64_t value, const BoundingBox& box);

    // Calls visit(value) for every value whose cells meet box (and every wide one).
    template <class Visit> void Query(const BoundingBox& box, Visit visit) const {
        for (const std::uint64_t value : wide) {
            visit(value);
        }
        int x0, y0, x1, y1;
        Range(box, x0, y0, x1, y1);
        const double cellsInBox = (static_cast<double>(x1) - x0 + 1.0) * (static_cast<double>(y1) - y0 + 1.0);
        if (cellsInBox > static_cast<double>(cells.size())) {
            // A box larger than what is occupied: go through the occupied cells instead.
            for (const auto& [key, values] : cells) {
                const int x = static_cast<int>(static_cast<std::int32_t>(key >> 32));
                const int y = static_cast<int>(static_cast<std::int32_t>(key & 0xffffffffu));
                if (x0 <= x && x <= x1 && y0 <= y && y <= y1) {
                    for (const std::uint64_t value : values) {
                        visit(value);
                    }
                }
            }
            return;
        }
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                if (const auto found = cells.find(Key(x, y)); found != cells.end()) {
                    for (const std::uint64_t value : found->second) {
                        visit(value);
                    }
                }
            }
        }
    }

    // The values of the one cell that holds point p.
    const std::vector<std::uint64_t>* CellAt(double x, double y) const;
    // The cell coordinates of a point, and the values of the cell at cell coordinates.
    void CellOf(double x, double y, int& cx, int& cy) const;
    const std::vector<std::uint64_t>* Cell(int cx, int cy) const;

private:
    static std::uint64_t Key(int x, int y) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
               static_cast<std::uint32_t>(y);
    }
    int Coordinate(double v) const;
    void Range(const BoundingBox& box, int& x0, int& y0, int& x1, int& y1) const;
    bool IsWide(int x0, int y0, int x1, int y1) const;

    double cell;
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> cells;
    std::vector<std::uint64_t> wide;
};
