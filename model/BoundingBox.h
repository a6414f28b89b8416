#pragma once

#include "Vector3.h"

#include <algorithm>

// An axis-aligned extent. Nothing keeps left <= right or bottom <= top; an inverted box contains nothing.
struct BoundingBox {
    double bottom = 0.0;
    double top = 0.0;
    double right = 0.0;
    double left = 0.0;

    constexpr BoundingBox() = default;
    // p1 is taken as the lower-left and p2 as the upper-right corner, without reordering.
    constexpr BoundingBox(const Vector3& p1, const Vector3& p2)
        : bottom(p1.y), top(p2.y), right(p2.x), left(p1.x) {}

    constexpr void Set(double left_, double bottom_, double right_, double top_) {
        left = left_;
        bottom = bottom_;
        right = right_;
        top = top_;
    }
    constexpr Vector3 Size() const { return {right - left, top - bottom, 0.0}; }
    constexpr bool Contains(const Vector3& p) const {
        return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top;
    }
    // Half the extent added to the lower bound; entity pivots use the same form.
    constexpr Vector3 Centre() const {
        return {left + (right - left) * 0.5, bottom + (top - bottom) * 0.5, 0.0};
    }
    // Grows the box to hold other as well.
    constexpr void Include(const BoundingBox& other) {
        left = std::min(left, other.left);
        right = std::max(right, other.right);
        bottom = std::min(bottom, other.bottom);
        top = std::max(top, other.top);
    }
    constexpr void Inflate(const Vector3& d) {
        left -= d.x;
        right += d.x;
        bottom -= d.y;
        top += d.y;
    }
};
