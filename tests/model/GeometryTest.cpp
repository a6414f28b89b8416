/*
 * Pins down vector arithmetic and equality, box containment and resizing, and rotation and scaling
 * about the origin. Nearly all results are compared exactly, so a change in rounding or in the
 * order of operations can make a test fail.
 */
#include "BoundingBox.h"
#include "Matrix3.h"
#include "Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

TEST(Vector3, ArithmeticAndComparison) {
    EXPECT_EQ(Vector3(3, 4, 0).Length(), 5.0);
    // Equality follows floating-point rules: -0.0 equals 0, and a vector holding NaN differs even
    // from itself.
    EXPECT_TRUE(Vector3(0, 0, 0) == Vector3(-0.0, 0, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Vector3(nan, 0, 0) == Vector3(nan, 0, 0));
    EXPECT_TRUE(Vector3(nan, 0, 0) != Vector3(nan, 0, 0));
    Vector3 a(1, 2, 3);
    const Vector3 sum = (a += Vector3(1, 1, 1));
    EXPECT_EQ(a, Vector3(2, 3, 4));
    EXPECT_EQ(sum, a);
    EXPECT_EQ((a -= Vector3(2, 3, 4)), Vector3());
    EXPECT_EQ(Vector3(5, 5, 5) - Vector3(1, 2, 3), Vector3(4, 3, 2));
    const Vector3 v(1, 2, 3);
    EXPECT_EQ(v.Components()[0], 1);
    EXPECT_EQ(v.Components()[2], 3);
}

TEST(BoundingBox, ContainsIsInclusiveAndInvertedBoxesContainNothing) {
    const BoundingBox box(Vector3(0, 0, 0), Vector3(10, 5, 0));
    // Points on the edges count as inside, and z is ignored, as (5, 5, 9) shows.
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(10, 5, 0), Vector3(10, 0, 0), Vector3(5, 5, 9)}) {
        EXPECT_TRUE(box.Contains(p)) << p.x << "," << p.y;
    }
    EXPECT_FALSE(box.Contains(Vector3(10.000001, 2, 0)));
    const BoundingBox point(Vector3(2, 3, 0), Vector3(2, 3, 0));
    EXPECT_TRUE(point.Contains(Vector3(2, 3, 0)));
    EXPECT_FALSE(point.Contains(Vector3(2, 3.0000001, 0)));
    // Left is 10 and right is 0, so no x lies between them and even the box's own corners are
    // outside.
    const BoundingBox inverted(Vector3(10, 5, 0), Vector3(0, 0, 0));
    EXPECT_FALSE(inverted.Contains(Vector3(5, 2, 0)));
    EXPECT_FALSE(inverted.Contains(Vector3(10, 5, 0)));
}

TEST(BoundingBox, CentreSizeAndInflate) {
    BoundingBox box;
    box.Set(-4, 2, 6, 10);
    EXPECT_EQ(box.Centre(), Vector3(1, 6, 0));
    EXPECT_EQ(box.Size(), Vector3(10, 8, 0));
    box.Inflate(Vector3(1, 2, 99));
    EXPECT_EQ(box.left, -5);
    EXPECT_EQ(box.right, 7);
    EXPECT_EQ(box.bottom, 0);
    EXPECT_EQ(box.top, 12);
    // Each side moves by the full amount: left goes from -5 to 5 and right from 7 to -3, which
    // inverts the box.
    box.Inflate(Vector3(-10, 0, 0));
    EXPECT_GT(box.left, box.right);
    EXPECT_FALSE(box.Contains(Vector3(1, 6, 0)));
}

TEST(Matrix3, RotateAndScale) {
    const Vector3 quarter = RotateVector(Vector3(1, 0, 7), std::numbers::pi / 2);
    // The double nearest to pi / 2 has a cosine of about 6e-17, not 0, hence the tolerance.
    EXPECT_NEAR(quarter.x, 0.0, 1e-16);
    EXPECT_DOUBLE_EQ(quarter.y, 1.0);
    EXPECT_EQ(quarter.z, 7.0);
    const Vector3 v(3.25, -1.5, 2);
    EXPECT_EQ(RotateVector(v, 0.0), v);
    EXPECT_EQ(ScaleVector(v, -1, 1), Vector3(-3.25, -1.5, 2));
    EXPECT_EQ(ScaleVector(v, 2, 0.5), Vector3(6.5, -0.75, 2));
    EXPECT_EQ(Matrix3() * v, v);
}
