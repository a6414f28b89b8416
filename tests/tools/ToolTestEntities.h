/*
 * Helpers for the tool tests that build entities with a pivot matching their points, attach a
 * texture binding, and compare points with an expected list, exactly or to within 1e-9. The
 * functions are inline or templates, so several test sources can include them without clashing at
 * link time.
 */
#pragma once

#include "KVPolygon.h"
#include "Road.h"
#include "TextureBinding.h"
#include "Vector3.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds this by argument-dependent lookup and prints coordinates in failure messages
// instead of raw bytes.
inline void PrintTo(const Vector3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Entities as a document holds them: points placed, pivot recalculated.
template <class Kind> std::unique_ptr<Kind> MakeEntity(std::initializer_list<Vector3> points) {
    auto entity = std::make_unique<Kind>();
    for (const Vector3& p : points) {
        entity->InsertPoint(p, -1);
    }
    // Has to follow the last insertion, since the pivot depends on all the points.
    entity->RecalculatePivot();
    return entity;
}

inline void AddTexture(Entity& entity, double scale) {
    auto binding = std::make_unique<TextureBinding>();
    binding->scale = scale;
    entity.SetTexture(std::move(binding));
}

inline void ExpectPointsEqual(const Entity& entity, const std::vector<Vector3>& expected) {
    // A fatal failure returns from this helper only, which keeps the loop from reading past the
    // last point; the calling test carries on.
    ASSERT_EQ(entity.GetPointCount(), static_cast<int>(expected.size()));
    int i = 0;
    for (const Vector3& p : expected) {
        EXPECT_EQ(entity.GetPoint(i), p) << "point " << i;
        ++i;
    }
}

inline void ExpectPointsNear(const Entity& entity, const std::vector<Vector3>& expected) {
    ASSERT_EQ(entity.GetPointCount(), static_cast<int>(expected.size()));
    int i = 0;
    for (const Vector3& p : expected) {
        const Vector3 actual = entity.GetPoint(i);
        EXPECT_NEAR(actual.x, p.x, 1e-9) << "point " << i;
        EXPECT_NEAR(actual.y, p.y, 1e-9) << "point " << i;
        // z has no tolerance: the tools work in the x-y plane and should pass it through
        // untouched.
        EXPECT_EQ(actual.z, p.z) << "point " << i;
        ++i;
    }
}
