#pragma once

#include "Vector3.h"

// A 3x3 matrix held as three rows; default-constructed it is the identity.
struct Matrix3 {
    Vector3 row0{1.0, 0.0, 0.0};
    Vector3 row1{0.0, 1.0, 0.0};
    Vector3 row2{0.0, 0.0, 1.0};

    static constexpr double Dot(const Vector3& r, const Vector3& v) {
        return r.x * v.x + r.y * v.y + r.z * v.z;
    }
    constexpr Vector3 operator*(const Vector3& v) const { return {Dot(row0, v), Dot(row1, v), Dot(row2, v)}; }
};

// v turned by theta radians counter-clockwise (y up) about the origin; z unchanged.
Vector3 RotateVector(const Vector3& v, double theta);
// (sx * v.x, sy * v.y, v.z).
Vector3 ScaleVector(const Vector3& v, double sx, double sy);
