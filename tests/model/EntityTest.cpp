#include "Building.h"
#include "KVPolygon.h"
#include "Road.h"
#include "Sign.h"
#include "Tree.h"

#include <gtest/gtest.h>

namespace {

// Returns the base type, so the tests built on it go through the Entity interface. Index -1
// appends, which keeps the points in the order of the list.
template <class Kind> std::unique_ptr<Entity> WithPoints(std::initializer_list<Vector3> points) {
    auto e = std::make_unique<Kind>();
    for (const Vector3& p : points) {
        e->InsertPoint(p, -1);
    }
    return e;
}

} // namespace

TEST(Entity, KindsHaveTheirDefaultsAndLimits) {
    struct Case {
        std::unique_ptr<Entity> entity;
        const char* name;
        Vector3 colour;
        double width;
        // A maximum of -1 means that there is no upper limit.
        int minPoints, maxPoints;
        bool hasWidth;
    };
    Case cases[] = {
        {std::make_unique<Building>(), "Building", {0, 1, 1}, 2.0, 2, 2, false},
        {std::make_unique<KVPolygon>(), "KVPolygon", {0.7, 0.7, 0.7}, 1.0, 3, -1, false},
        {std::make_unique<Road>(), "Road", {1, 0.5, 0.25}, 25.0, 4, -1, true},
        {std::make_unique<Sign>(), "Sign", {1, 1, 0}, 2.0, 2, 2, false},
        {std::make_unique<Tree>(), "Tree", {1, 0, 0}, 1.0, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.entity->GetClassName(), c.name);
        EXPECT_EQ(c.entity->GetColour(), c.colour);
        EXPECT_EQ(c.entity->GetWidth(), c.width);
        EXPECT_EQ(c.entity->GetMinPoints(), c.minPoints);
        EXPECT_EQ(c.entity->GetMaxPoints(), c.maxPoints);
        EXPECT_EQ(c.entity->HasWidth(), c.hasWidth);
        EXPECT_EQ(c.entity->GetNumber(), -1);
        EXPECT_EQ(c.entity->GetName(), "");
        EXPECT_FALSE(c.entity->HasTexture());
        // CreateSame has to give a separate object of the same kind, not the entity itself.
        const auto same = c.entity->CreateSame();
        EXPECT_STREQ(same->GetClassName(), c.name);
        EXPECT_NE(same.get(), c.entity.get());
    }
}

TEST(Entity, ValidPointCounts) {
    auto polygon = std::make_unique<KVPolygon>();
    auto building = std::make_unique<Building>();
    // The counts lie on both sides of the limits: a building is valid with exactly 2 points, a
    // polygon from 3 upwards, with 100 still accepted.
    const struct {
        int points;
        bool polygonValid, buildingValid;
    } cases[] = {{1, false, false}, {2, false, true}, {3, true, false}, {100, true, false}};
    for (const auto& c : cases) {
        polygon->ClearPoints();
        building->ClearPoints();
        for (int i = 0; i < c.points; ++i) {
            polygon->InsertPoint(Vector3(i, 0, 0), -1);
            building->InsertPoint(Vector3(i, 0, 0), -1);
        }
        EXPECT_EQ(polygon->HasValidPointCount(), c.polygonValid) << c.points;
        EXPECT_EQ(building->HasValidPointCount(), c.buildingValid) << c.points;
    }
}

TEST(Entity, PointOperationsFollowTheLastPointConvention) {
    auto e = WithPoints<KVPolygon>({{1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
    e->InsertPoint(Vector3(0, 0, 0), 0);
    e->InsertPoint(Vector3(4, 4, 0), -1);
    e->InsertPoint(Vector3(9, 9, 0), 7); // beyond the end: padded with (0, 0, 0)
    // Three points, one put in front and one appended make five, at indices 0 to 4. Inserting at 7
    // then fills 5 and 6 with zero points before adding the new one, which gives eight.
    ASSERT_EQ(e->GetPointCount(), 8);
    EXPECT_EQ(e->GetPoint(0), Vector3(0, 0, 0));
    EXPECT_EQ(e->GetPoint(4), Vector3(4, 4, 0));
    EXPECT_EQ(e->GetPoint(5), Vector3());
    EXPECT_EQ(e->GetPoint(-1), Vector3(9, 9, 0));

    // Here -1 names the existing last point, index 7, while for InsertPoint it means the place
    // after it.
    e->SetPoint(Vector3(8, 8, 0), -1);
    EXPECT_EQ(e->GetPoint(7), Vector3(8, 8, 0));
    e->ReplacePoint(Vector3(5, 5, 0), 1);
    EXPECT_EQ(e->GetPoint(1), Vector3(5, 5, 0));
    EXPECT_EQ(e->GetPointCount(), 8);

    Vector3 removed;
    e->RemovePoint(-1, &removed);
    EXPECT_EQ(removed, Vector3(8, 8, 0));
    // The out pointer may be null when the removed point is not wanted. The later points move
    // down, so (5, 5), set at index 1 above, becomes the first, and the two removals leave six of
    // eight.
    e->RemovePoint(0, nullptr);
    EXPECT_EQ(e->GetPoint(0), Vector3(5, 5, 0));
    EXPECT_EQ(e->GetPointCount(), 6);
    e->ClearPoints();
    EXPECT_EQ(e->GetPointCount(), 0);
}

TEST(Entity, BoundsAndPivot) {
    auto single = WithPoints<Sign>({{3, -2, 0}});
    BoundingBox box;
    // One point is enough for bounds; the box then has no width or height, and the pivot falls on
    // the point itself.
    ASSERT_TRUE(single->GetBounds(box));
    EXPECT_EQ(box.left, box.right);
    EXPECT_EQ(box.bottom, box.top);
    single->RecalculatePivot();
    EXPECT_EQ(single->GetPivot(), Vector3(3, -2, 0));

    auto empty = std::make_unique<Sign>();
    empty->SetPivot(Vector3(7, 8, 0));
    BoundingBox untouched;
    untouched.Set(1, 2, 3, 4);
    // Without points GetBounds reports false and must not overwrite the caller's box.
    // RecalculatePivot likewise keeps the pivot set before.
    EXPECT_FALSE(empty->GetBounds(untouched));
    EXPECT_EQ(untouched.left, 1);
    empty->RecalculatePivot();
    EXPECT_EQ(empty->GetPivot(), Vector3(7, 8, 0));

    // The pivot keeps its z; only x and y follow the bounds.
    auto building = WithPoints<Building>({{10, 20, 0}, {-10, -20, 0}});
    building->SetPivot(Vector3(1, 1, 5));
    building->RecalculatePivot();
    // The corners span -10 to 10 and -20 to 20, so the centre is (0, 0), while 5 stays from the
    // pivot set by hand.
    EXPECT_EQ(building->GetPivot(), Vector3(0, 0, 5));
}

TEST(Entity, TreeBoundsAreItsCircle) {
    // The first point is the centre and the distance to the second is the radius. Here that is 5,
    // so the box reaches from 15 to 25 in x and from 25 to 35 in y.
    auto tree = WithPoints<Tree>({{20, 30, 0}, {25, 30, 0}});
    BoundingBox box;
    ASSERT_TRUE(tree->GetBounds(box));
    EXPECT_EQ(box.left, 15);
    EXPECT_EQ(box.right, 25);
    EXPECT_EQ(box.bottom, 25);
    EXPECT_EQ(box.top, 35);
    tree->RecalculatePivot();
    EXPECT_EQ(tree->GetPivot(), Vector3(20, 30, 0));
    // A single point gives a tree no radius, so the pivot stays at (4, 4) and does not move to the
    // point, as it does for a sign.
    auto half = WithPoints<Tree>({{1, 1, 0}});
    half->SetPivot(Vector3(4, 4, 0));
    half->RecalculatePivot();
    EXPECT_EQ(half->GetPivot(), Vector3(4, 4, 0));
}

TEST(Entity, RoadPivotTrimsIncompleteSegments) {
    // The first segment takes four points and each further one three more, as neighbours share an
    // end. Complete roads therefore have 4, 7, 10 points and so on: 5 and 6 are cut back to 4, and
    // 8 to 7.
    const struct { int before, after; } cases[] = {{0, 0}, {1, 1}, {4, 4}, {5, 4}, {6, 4}, {7, 7}, {8, 7}};
    for (const auto& c : cases) {
        Road road;
        for (int i = 0; i < c.before; ++i) {
            road.InsertPoint(Vector3(i * 10.0, i, 0), -1);
        }
        road.RecalculatePivot();
        EXPECT_EQ(road.GetPointCount(), c.after) << c.before;
    }
}

TEST(Entity, CopyFromCopiesEverythingAndTheBindingIndependently) {
    auto source = WithPoints<Road>({{1, 2, 0}, {3, 4, 0}});
    source->SetName("Road07");
    source->SetNumber(7);
    source->SetColour(Vector3(0.1, 0.2, 0.3));
    source->SetPivot(Vector3(9, 9, 0));
    source->SetWidth(12);
    source->pickIndex.value = 4;
    auto binding = std::make_unique<TextureBinding>();
    binding->scale = 2.5;
    source->SetTexture(std::move(binding));

    Road copy;
    // This point must be gone after the copy, which shows that the source's points replace the
    // target's and are not appended to them.
    copy.InsertPoint(Vector3(100, 100, 0), -1);
    ASSERT_TRUE(copy.CopyFrom(*source));
    EXPECT_EQ(copy.GetName(), "Road07");
    EXPECT_EQ(copy.GetNumber(), 7);
    EXPECT_EQ(copy.GetColour(), Vector3(0.1, 0.2, 0.3));
    EXPECT_EQ(copy.GetPivot(), Vector3(9, 9, 0));
    EXPECT_EQ(copy.GetWidth(), 12);
    EXPECT_EQ(copy.pickIndex.value, 4);
    EXPECT_EQ(copy.Points(), source->Points());
    ASSERT_NE(copy.GetTexture(), nullptr);
    // The copy owns a binding of its own: setting its scale to 9 must leave the source's at 2.5.
    EXPECT_NE(copy.GetTexture(), source->GetTexture());
    copy.GetTexture()->scale = 9;
    EXPECT_EQ(source->GetTexture()->scale, 2.5);

    // A source without binding leaves the target's own binding in place.
    Road plain;
    // The points are still replaced, here by none, even though the binding survives.
    copy.CopyFrom(plain);
    ASSERT_NE(copy.GetTexture(), nullptr);
    EXPECT_EQ(copy.GetTexture()->scale, 9);
    EXPECT_EQ(copy.GetPointCount(), 0);
}

TEST(Entity, TreesOfALargeLevelFollowTheirRadiiAndOnlyThoseChangedSince) {
    // Enough entities to be shared among threads: every tree changed since the revision seen takes
    // its radius as its width, whatever thread looks at it; others are left alone.
    std::vector<std::unique_ptr<Entity>> level;
    for (int i = 0; i < 100000; ++i) {
        std::unique_ptr<Entity> e;
        if (i % 3 == 0) {
            e = std::make_unique<Road>();
        } else {
            e = std::make_unique<Tree>();
        }
        e->InsertPoint(Vector3(i, 0, 0), -1);
        e->InsertPoint(Vector3(i, 1 + i % 7, 0), -1);
        level.push_back(std::move(e));
    }
    const double roadWidth = Road().GetWidth();
    std::uint64_t seen = 0;
    Tree::FollowRadii(level, seen);
    EXPECT_EQ(seen, Entity::AnyRevision());
    for (std::size_t i = 0; i < level.size(); ++i) {
        ASSERT_EQ(level[i]->GetWidth(), i % 3 == 0 ? roadWidth : 1.0 + static_cast<double>(i % 7)) << i;
    }
    // Trees changed since follow again.
    level[1]->SetWidth(50.0);
    level[2]->SetPoint(Vector3(2, 20, 0), 1);
    Tree::FollowRadii(level, seen);
    EXPECT_EQ(level[1]->GetWidth(), 2.0);
    EXPECT_EQ(level[2]->GetWidth(), 20.0);
}
