#pragma once

#include <cmath>

// A level position or offset (z is 0 for every position the program makes), or an RGB colour.
// A plain value type: no virtual destructor, so a point costs exactly three doubles.
struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vector3() = default;
    constexpr Vector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double Length() const { return std::sqrt(x * x + y * y + z * z); }

    // The address of x is that of an array of the three components, as glVertex2dv/glColor3dv expect.
    const double* Components() const { return &x; }

    constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3 operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
};

static_assert(sizeof(Vector3) == 3 * sizeof(double), "Vector3 must be three contiguous doubles");
