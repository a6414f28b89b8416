/*
 * Both functions overwrite only x-y entries of an identity matrix, so its third row passes z
 * through the product.
 */
#include "Matrix3.h"

#include <cmath>

Vector3 RotateVector(const Vector3& v, double theta) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    Matrix3 m;
    m.row0.x = c;
    m.row0.y = -s;
    m.row1.x = s;
    m.row1.y = c;
    return m * v;
}

Vector3 ScaleVector(const Vector3& v, double sx, double sy) {
    Matrix3 m;
    m.row0.x = sx;
    m.row1.y = sy;
    return m * v;
}
