#include "EntitySnap.h"

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HistorySteps.h"
#include "RecordingShell.h"
#include "TextureLibrary.h"
#include "ToolRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

bool SameBits(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a.x, &b.x, sizeof(double)) == 0 && std::memcmp(&a.y, &b.y, sizeof(double)) == 0;
}

class EntitySnapTest : public ::testing::Test {
protected:
    EntitySnapTest()
        : registry(EntityRegistry::Build("no-icons")), tools(ToolRegistry::Build()),
          document(*registry, library, shell, EditController::Factory(*tools)) {
        document.OnNewDocument();
    }

    // A named entity of the kind with the points, put on top of the level as one step.
    Entity* Add(const std::string& kind, const std::vector<Vector3>& points) {
        std::unique_ptr<Entity> entity = registry->CreateEntity(kind);
        for (const Vector3& p : points) {
            entity->InsertPoint(p, -1);
        }
        document.AssignNameAndNumber(*entity);
        Entity* added = entity.get();
        document.Apply(MakeInsertionStep("Add", 0, std::move(entity)));
        return added;
    }

    std::string Found(const Vector3& at, double radius, const SnapExclusion& exclude = {}) {
        const auto target = snap.Find(at, radius, exclude);
        return target ? target->Label() : "none";
    }

    TextureLibrary library;
    RecordingShell shell;
    std::unique_ptr<EntityRegistry> registry;
    std::unique_ptr<ToolRegistry> tools;
    CdocMain document;
    EntitySnap snap{document};
};

TEST_F(EntitySnapTest, PrefersRoadEndsThenPointsThenCornersThenTheNearest) {
    Add("Road", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}, {60, 0, 0}});
    Add("Building", {{100, 100, 0}, {140, 130, 0}});
    Add("KVPolygon", {{200, 0, 0}, {230, 0, 0}, {215, 20, 0}});
    Add("Tree", {{100, 0, 0}, {104, 0, 0}});
    Add("Sign", {{300, 0, 0}, {300, 8, 0}});
    Add("Building", {{58, 2, 0}, {70, 20, 0}});
    const struct {
        Vector3 at;
        double radius;
        const char* label;
    } cases[] = {
        // A road end beyond a nearer joint and a nearer corner, all within the radius.
        {{57, 1, 0}, 5.0, "Road01 end"},
        {{57, 1, 0}, 2.0, "Building02 corner"},
        {{39, 0, 0}, 10.0, "Road01 point 5"},
        {{31, 0, 0}, 10.0, "Road01 point 4"},
        // The borders of the radius count.
        {{3, 4, 0}, 5.0, "Road01 end"},
        {{3, 4, 0}, 4.999, "none"},
        // A building's corners that are not its points, and a polygon's points.
        {{101, 129, 0}, 3.0, "Building01 corner"},
        {{141, 99, 0}, 3.0, "Building01 corner"},
        {{216, 19, 0}, 3.0, "KVPolygon01 corner"},
        {{103, 0, 0}, 3.0, "Tree01 point 2"},
        {{300, 1, 0}, 3.0, "Sign01 point 1"},
        {{1000, 1000, 0}, 50.0, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Found(c.at, c.radius), c.label) << c.at.x << "," << c.at.y << " r " << c.radius;
    }
    const auto corner = snap.Find({141, 99, 0}, 3.0);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->pointIndex, -1);
    EXPECT_EQ(corner->kind, SnapKind::Corner);
    EXPECT_EQ(corner->position.x, 140.0);
    EXPECT_EQ(corner->position.y, 100.0);
}

TEST_F(EntitySnapTest, GivesTheTargetsOwnBitsAndNothingWithAltOrWithoutARadius) {
    const Vector3 end{0.1 + 0.2, -1.0 / 3.0, 0.0};
    Entity* road = Add("Road", {end, {10, 0, 0}, {20, 0, 0}, {30.000000000000004, 1e-300, 0}});
    const auto target = snap.Find({0.5, -0.5, 0}, 1.0);
    ASSERT_TRUE(target);
    EXPECT_TRUE(SameBits(target->position, end));
    EXPECT_EQ(target->entity, road);
    EXPECT_EQ(target->pointIndex, 0);
    const auto other = snap.Find({30, 0, 0}, 1.0);
    ASSERT_TRUE(other);
    EXPECT_TRUE(SameBits(other->position, road->GetPoint(3)));
    EXPECT_EQ(other->pointIndex, 3);

    EXPECT_FALSE(snap.Find({0.5, -0.5, 0}, 1.0, {}, true));
    for (const double radius :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(snap.Find({0.5, -0.5, 0}, radius)) << radius;
    }
    EXPECT_FALSE(snap.Find({std::numeric_limits<double>::quiet_NaN(), 0, 0}, 1.0));
}

TEST_F(EntitySnapTest, NeverSnapsToWhatIsExcluded) {
    Entity* road = Add("Road", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    Entity* other = Add("Road", {{0, 3, 0}, {10, 3, 0}, {20, 3, 0}, {30, 3, 0}});
    Entity* building = Add("Building", {{28, -1, 0}, {40, -10, 0}});

    // A road's end dragged onto its own start closes a loop; only the dragged point is left out.
    EXPECT_EQ(Found({1, 0, 0}, 2.0, {road, 3}), "Road01 end");
    EXPECT_EQ(snap.Find({1, 0, 0}, 2.0, {road, 3})->pointIndex, 0);
    EXPECT_EQ(Found({29, 0, 0}, 2.0, {road, 3}), "Building01 corner");
    EXPECT_EQ(snap.Find({29, 0, 0}, 2.0)->pointIndex, 3);
    EXPECT_EQ(Found({1, 0, 0}, 2.0, {road, 0}), "none");
    EXPECT_EQ(Found({1, 0, 0}, 4.0, {road, 0}), "Road02 end");
    // The whole entity, and every entity a predicate names.
    EXPECT_EQ(Found({1, 1, 0}, 4.0, {road}), "Road02 end");
    SnapExclusion both{road, -1, [&](const Entity& e) { return &e == other; }};
    EXPECT_EQ(Found({1, 1, 0}, 4.0, both), "none");
    // A building's corners all follow a dragged one.
    EXPECT_EQ(Found({40, -1, 0}, 1.0), "Building01 corner");
    EXPECT_EQ(Found({40, -1, 0}, 1.0, {building, 0}), "none");
}

TEST_F(EntitySnapTest, FollowsTheLevelThroughEditsUndoAndReopening) {
    Entity* road = Add("Road", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    ASSERT_EQ(Found({0, 0, 0}, 1.0), "Road01 end");

    document.Apply(MakeTranslationStep("Move", {road}, {500, 0, 0}));
    EXPECT_EQ(Found({0, 0, 0}, 1.0), "none");
    EXPECT_EQ(Found({500, 0, 0}, 1.0), "Road01 end");
    document.Undo();
    EXPECT_EQ(Found({0, 0, 0}, 1.0), "Road01 end");
    EXPECT_EQ(Found({500, 0, 0}, 1.0), "none");
    document.Redo();
    EXPECT_EQ(Found({500, 0, 0}, 1.0), "Road01 end");

    Add("Tree", {{1000, 0, 0}, {1001, 0, 0}});
    EXPECT_EQ(Found({1000, 0, 0}, 1.0), "Tree01 point 1");
    document.Undo();
    EXPECT_EQ(Found({1000, 0, 0}, 1.0), "none");

    document.FlipHorizontal();
    EXPECT_EQ(Found({-500, 0, 0}, 1.0), "Road01 end");
    EXPECT_EQ(Found({500, 0, 0}, 1.0), "none");

    // Many changes at once: the index is made afresh and still finds each of them.
    for (int i = 0; i < 1200; ++i) {
        Add("Tree", {{i * 10.0, 5000, 0}, {i * 10.0 + 1, 5000, 0}});
    }
    EXPECT_EQ(Found({11990, 5000, 0}, 1.0), "Tree1200 point 1");
    EXPECT_LT(snap.ChangedEntities(), 1200u);
    document.Undo();
    EXPECT_EQ(Found({11990, 5000, 0}, 1.0), "none");
    EXPECT_EQ(Found({11980, 5000, 0}, 1.0), "Tree1199 point 1");

    document.OnNewDocument();
    EXPECT_EQ(Found({-500, 0, 0}, 1.0), "none");
}

// The index against a search of every target, over a level of clusters and lone far entities, with
// radii from a fraction of the spacing to the whole level.
TEST_F(EntitySnapTest, FindsWhatASearchOfEveryTargetFinds) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spot(-2000.0, 2000.0);
    std::uniform_real_distribution<double> near(-30.0, 30.0);
    const char* kinds[] = {"Road", "Building", "KVPolygon", "Tree", "Sign"};
    for (int i = 0; i < 600; ++i) {
        const std::string kind = kinds[i % 5];
        const int count = kind == "Road" ? 7 : kind == "KVPolygon" ? 5 : 2;
        const Vector3 centre{i % 50 == 0 ? spot(random) * 1000.0 : spot(random), spot(random), 0.0};
        std::vector<Vector3> points;
        for (int p = 0; p < count; ++p) {
            points.push_back({centre.x + near(random), centre.y + near(random), 0.0});
        }
        Add(kind, points);
    }
    const auto brute = [&](const Vector3& at, double radius) -> std::string {
        for (int kind = 0; kind < 3; ++kind) {
            double best = radius * radius;
            std::string label = "none";
            for (const auto& entity : document.Entities()) {
                const int n = entity->GetPointCount();
                std::vector<std::pair<Vector3, int>> targets;
                const std::string cls = entity->GetClassName();
                for (int p = 0; p < n; ++p) {
                    const bool end = p == 0 || p == n - 1;
                    const int k = cls == "Road"                               ? (end ? 0 : 1)
                                  : (cls == "Building" || cls == "KVPolygon") ? 2
                                                                              : 1;
                    if (k == kind) {
                        targets.push_back({entity->GetPoint(p), p});
                    }
                }
                if (cls == "Building" && kind == 2) {
                    targets.push_back({{entity->GetPoint(0).x, entity->GetPoint(1).y, 0}, -1});
                    targets.push_back({{entity->GetPoint(1).x, entity->GetPoint(0).y, 0}, -1});
                }
                for (const auto& [p, index] : targets) {
                    const double d = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
                    if (d <= best && (label == "none" || d < best)) {
                        best = d;
                        label = SnapTarget{p, static_cast<SnapKind>(kind), entity.get(), index}.Label();
                    }
                }
            }
            if (label != "none") {
                return label;
            }
        }
        return "none";
    };
    std::uniform_real_distribution<double> far(-3e6, 3e6);
    const auto compare = [&] {
        for (int q = 0; q < 300; ++q) {
            const Vector3 at{q % 10 == 0 ? far(random) : spot(random), spot(random), 0.0};
            const double radius = std::pow(10.0, (q % 7) - 1.0);
            EXPECT_EQ(Found(at, radius), brute(at, radius)) << at.x << "," << at.y << " r " << radius;
        }
    };
    compare();
    // A few hundred entities moved, a few removed: the index keeps them apart, fresh each time.
    std::vector<Entity*> moved;
    for (int i = 0; i < document.GetEntityCount(); i += 3) {
        moved.push_back(document.GetEntityAt(i));
    }
    document.Apply(MakeTranslationStep("Move", moved, {spot(random), spot(random), 0.0}));
    document.Apply(MakeRemovalStep("Delete", document, *document.GetEntityAt(1)));
    ASSERT_GT(snap.ChangedEntities(), 100u);
    compare();
    document.Apply(MakeTranslationStep("Move", {moved.front()}, {spot(random), spot(random), 0.0}));
    compare();
}

TEST_F(EntitySnapTest, BearsPointsFarOutAndNotANumber) {
    Add("Road",
        {{1e300, 1e300, 0}, {-1e300, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0}, {5, 5, 0}});
    Add("Tree", {{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(Found({5, 4, 0}, 2.0), "Road01 end");
    EXPECT_EQ(Found({1e300, 1e300, 0}, 1.0), "Road01 end");
    EXPECT_EQ(Found({0, 0, 0}, 1e301), "Road01 end");
    EXPECT_EQ(Found({-1e300, 1, 0}, 10.0), "Road01 point 2");
    EXPECT_EQ(Found({0, 0.5, 0}, 1.0), "Tree01 point 1");
}

TEST_F(EntitySnapTest, SnapsAMovedEntityByItsPointNearestATarget) {
    Add("Road", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    Add("Building", {{100, 100, 0}, {120, 120, 0}});
    // The far end comes within 2 of the road's start; the near one within 1 of a corner only.
    const std::vector<Vector3> moved{{99, 99, 0}, {60, 0, 0}, {50, 0, 0}, {1.5, 1, 0}};
    const auto found = snap.FindForPoints(moved, 3.0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->handle, 3u);
    EXPECT_EQ(found->target.Label(), "Road01 end");
    const auto corner = snap.FindForPoints({{99, 99, 0}, {98, 98, 0}}, 3.0);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->handle, 0u);
    EXPECT_FALSE(snap.FindForPoints(moved, 3.0, {}, true));
}

} // namespace
