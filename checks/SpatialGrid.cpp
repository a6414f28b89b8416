#include "SpatialGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// A box over more cells than this a side goes to the wide list.
constexpr int kMaxCellsASide = 32;
// Cell coordinates are kept well inside 32 bits, so that far-away coordinates share edge cells.
constexpr double kMaxCoordinate = 1 << 30;

void Erase(std::vector<std::uint64_t>& values, std::uint64_t value) {
    const auto found = std::find(values.begin(), values.end(), value);
    if (found != values.end()) {
        *found = values.back();
        values.pop_back();
    }
}

} // namespace

SpatialGrid::SpatialGrid(double cellSize) {
    Clear(cellSize);
}

void SpatialGrid::Clear(double cellSize) {
    cell = std::isfinite(cellSize) && cellSize > 0.0 ? cellSize : 1.0;
    cells.clear();
    wide.clear();
}

int SpatialGrid::Coordinate(double v) const {
    const double c = std::floor(v / cell);
    if (!(c > -kMaxCoordinate)) {
        return static_cast<int>(-kMaxCoordinate);
    }
    return static_cast<int>(std::min(c, kMaxCoordinate));
}

void SpatialGrid::Range(const BoundingBox& box, int& x0, int& y0, int& x1, int& y1) const {
    x0 = Coordinate(box.left);
    x1 = Coordinate(box.right);
    y0 = Coordinate(box.bottom);
    y1 = Coordinate(box.top);
}

bool SpatialGrid::IsWide(int x0, int y0, int x1, int y1) const {
    return x1 - x0 >= kMaxCellsASide || y1 - y0 >= kMaxCellsASide;
}

void SpatialGrid::Insert(std::uint64_t value, const BoundingBox& box) {
    int x0, y0, x1, y1;
    Range(box, x0, y0, x1, y1);
    if (IsWide(x0, y0, x1, y1)) {
        wide.push_back(value);
        return;
    }
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            cells[Key(x, y)].push_back(value);
        }
    }
}

void SpatialGrid::Remove(std::uint64_t value, const BoundingBox& box) {
    int x0, y0, x1, y1;
    Range(box, x0, y0, x1, y1);
    if (IsWide(x0, y0, x1, y1)) {
        Erase(wide, value);
        return;
    }
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            if (const auto found = cells.find(Key(x, y)); found != cells.end()) {
                Erase(found->second, value);
                if (found->second.empty()) {
                    cells.erase(found);
                }
            }
        }
    }
}

void SpatialGrid::CellOf(double x, double y, int& cx, int& cy) const {
    cx = Coordinate(x);
    cy = Coordinate(y);
}

const std::vector<std::uint64_t>* SpatialGrid::Cell(int cx, int cy) const {
    const auto found = cells.find(Key(cx, cy));
    return found == cells.end() ? nullptr : &found->second;
}

const std::vector<std::uint64_t>* SpatialGrid::CellAt(double x, double y) const {
    int cx, cy;
    CellOf(x, y, cx, cy);
    return Cell(cx, cy);
}
