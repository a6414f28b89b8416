#include "CheckFixture.h"
#include "Entity.h"
#include "FixStep.h"
#include "HistorySteps.h"
#include "LevelChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string Point(double x, double y) {
    return std::to_string(x) + " " + std::to_string(y);
}

// A one-segment road from (x, y) along the direction at degrees, 150 units long.
std::string RoadAt(double x, double y, double degrees, double width = 20.0) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    std::string line = "Road 255 127 63 null 1.0 4";
    for (int i = 0; i < 4; ++i) {
        line += " " + Point(x + 50.0 * i * std::cos(a), y + 50.0 * i * std::sin(a));
    }
    return line + " " + std::to_string(width);
}

// Along the x axis from 0 to 150.
const std::string kStraight = RoadAt(0, 0, 0);

std::string Described(const Finding& f) {
    return std::string(SeverityName(f.GetSeverity())) + " " + CheckName(f.check) + ": " + f.message;
}

std::vector<std::string> Check(const std::vector<std::string>& lines, CheckSettings settings = {}) {
    CheckFixture level(lines);
    std::vector<std::string> found;
    for (const Finding& f : CheckLevel(level.Snapshot(), settings)) {
        found.push_back(Described(f));
    }
    return found;
}

struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
};

// The level reads its last line first, so the entity of the last line is Road01 (Tree01 ...).
const Case kCases[] = {
    {"smooth join", {kStraight, RoadAt(150, 0, 0)}, {}},
    {"gap", {kStraight, RoadAt(150.4, 0, 0)}, {"warning road-gap: Road01 ends 0.4 units from Road02's end"}},
    {"gap at exactly the threshold",
     {kStraight, RoadAt(152, 0, 0)},
     {"warning road-gap: Road01 ends 2 units from Road02's end"}},
    {"gap just above the threshold", {kStraight, RoadAt(152.01, 0, 0)}, {}},
    {"gap to a joint",
     {"Road 255 127 63 null 1.0 7 0 0 50 0 100 0 150 0 200 0 250 0 300 0 20", RoadAt(150, 1.5, 90)},
     {"warning road-gap: Road01 ends 1.5 units from Road02's joint"}},
    {"a loop nearly closed",
     {"Road 255 127 63 null 1.0 7 0 0 50 0 100 50 100 100 100 150 0 150 0 1 20"},
     {"warning road-gap: Road01 ends 1 unit from its other end"}},
    {"kink where two ends meet",
     {kStraight, RoadAt(150, 0, 30)},
     {"warning road-kink: Road01 turns 30 degrees where it meets Road02"}},
    {"kink just under the threshold", {kStraight, RoadAt(150, 0, 19.9)}, {}},
    {"three ends meeting are a junction", {kStraight, RoadAt(150, 0, 45), RoadAt(150, 0, -45)}, {}},
    {"kink at a road's own joint",
     {"Road 255 127 63 null 1.0 7 0 0 50 0 100 0 150 0 " +
      Point(150 + 50 / std::sqrt(2.0), 50 / std::sqrt(2.0)) + " 250 100 300 150 20"},
     {"warning road-kink: Road01 turns 45 degrees at point 3"}},
    {"fold",
     {"Road 255 127 63 null 1.0 4 -50 0 -50 100 50 100 50 0 76"},
     {"error road-fold: Road01 curves tighter than half its width (radius 37.5, half width 38)"}},
    {"fold at exactly half the width", {"Road 255 127 63 null 1.0 4 -50 0 -50 100 50 100 50 0 75"}, {}},
    {"width",
     {RoadAt(0, 0, 0, 0.0), RoadAt(0, 100, 0, -3.0)},
     {"error road-width: Road01 has width -3", "error road-width: Road02 has width 0"}},
    {"zero-length segment",
     {"Road 255 127 63 null 1.0 7 0 0 50 0 100 0 150 0 150 0 150 0 150 0 20"},
     {"error degenerate: Road01's segment 2 has zero length"}},
    {"degenerate simple kinds",
     {"Building 0 255 255 null 1.0 2 5 5 5 5", "Sign 255 255 0 null 1.0 2 0 0 0 0",
      "Tree 255 0 0 null 1.0 2 20 30 20 30", "KVPolygon 178 178 178 null 1.0 4 0 0 10 0 10 0 0 0",
      "Building 0 255 255 null 1.0 3 0 0 10 10 20 20"},
     {"error degenerate: Building01 has 3 points, not 2",
      "error degenerate: Building02's two corners coincide",
      "error degenerate: KVPolygon01 has fewer than three distinct points",
      "error degenerate: Sign01's two ends coincide", "error degenerate: Tree01 has radius 0"}},
    {"self-crossing polygon",
     {"KVPolygon 178 178 178 null 1.0 4 0 0 100 100 100 0 0 100"},
     {"warning polygon-self-crossing: KVPolygon01's edges cross"}},
    {"polygon with a repeated corner",
     {"KVPolygon 178 178 178 null 1.0 5 0 0 100 0 100 0 100 100 0 100"},
     {}},
    {"missing texture",
     {"KVPolygon 178 178 178 nosuch.png 2.0 3 0 0 100 0 50 80",
      "KVPolygon 178 178 178 grass.png 2.0 3 0 0 100 0 50 80"},
     {"warning missing-texture: KVPolygon02's texture nosuch.png is not in the textures folder"}},
    {"outlier",
     {"Tree 255 0 0 null 1.0 2 0 0 5 0", "Tree 255 0 0 null 1.0 2 30 0 35 0",
      "Tree 255 0 0 null 1.0 2 60 0 65 0", "Tree 255 0 0 null 1.0 2 50000 0 50005 0"},
     {"info outlier: Tree01 is more than 10000 units from every other entity"}},
    {"far but within the outlier distance",
     {"Tree 255 0 0 null 1.0 2 0 0 5 0", "Tree 255 0 0 null 1.0 2 30 0 35 0",
      "Tree 255 0 0 null 1.0 2 9990 0 9995 0"},
     {}},
    {"a long road reaches near with its extent",
     {"Tree 255 0 0 null 1.0 2 0 0 5 0", "Tree 255 0 0 null 1.0 2 30 0 35 0",
      "Road 255 127 63 null 1.0 4 100 0 20000 0 40000 0 60000 0 20"},
     {}},
    {"tree inside a building",
     {"Building 0 255 255 null 1.0 2 0 0 100 100", "Tree 255 0 0 null 1.0 2 50 50 60 50",
      "Tree 255 0 0 null 1.0 2 95 50 105 50"},
     {"info overlap: Tree02 stands wholly inside Building01"}},
    {"sign inside a building",
     {"Building 0 255 255 null 1.0 2 0 0 100 100", "Sign 255 255 0 null 1.0 2 10 10 10 20"},
     {"info overlap: Sign01 stands wholly inside Building01"}},
};

TEST(LevelChecks, FindWhatEachLevelHolds) {
    for (const Case& c : kCases) {
        EXPECT_EQ(Check(c.lines), c.expected) << c.name;
    }
}

TEST(LevelChecks, ThresholdsComeFromTheSettings) {
    EXPECT_EQ(Check({kStraight, RoadAt(152.5, 0, 0)}, {3.0, 20.0}),
              std::vector<std::string>{"warning road-gap: Road01 ends 2.5 units from Road02's end"});
    EXPECT_EQ(Check({kStraight, RoadAt(150, 0, 30)}, {2.0, 35.0}), std::vector<std::string>{});
}

TEST(LevelChecks, ErrorsComeFirstThenWarningsThenInfos) {
    const std::vector<std::string> found =
        Check({"Building 0 255 255 null 1.0 2 0 0 100 100", "Tree 255 0 0 null 1.0 2 50 50 60 50", kStraight,
               RoadAt(150.5, 0, 0), RoadAt(0, 300, 0, 0.0)});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].rfind("error road-width", 0), 0u);
    EXPECT_EQ(found[1].rfind("warning road-gap", 0), 0u);
    EXPECT_EQ(found[2].rfind("info overlap", 0), 0u);
}

TEST(LevelChecks, BadNumbersNeverStopTheChecks) {
    const std::vector<std::string> found =
        Check({"Road 255 127 63 null 1.0 4 nan 0 50 inf 100 0 150 0 20",
               "Road 255 127 63 null 1.0 4 0 0 1e300 0 "
               "-1e300 0 150 0 1e308",
               "KVPolygon 178 178 178 null 1.0 3 nan nan 1 1 2 2", "Tree 255 0 0 null 1.0 2 inf 0 0 0"});
    EXPECT_FALSE(found.empty());
}

// Applies the first finding's fix to the level as one step, as the editor does.
struct Fixed {
    std::vector<std::string> after;
    bool undoneExactly = false;
};

Fixed FixFirst(const std::vector<std::string>& lines, CheckKind expected) {
    CheckFixture level(lines);
    const std::vector<Finding> found = CheckLevel(level.Snapshot());
    Fixed result;
    if (found.empty() || found.front().check != expected || !found.front().fix.Available()) {
        ADD_FAILURE() << "no fix for the first finding";
        return result;
    }
    const FindingFix& fix = found.front().fix;
    Entity& entity = *level.document->GetEntityAt(static_cast<int>(fix.entity));
    const std::unique_ptr<Entity> before = CopyEntityState(entity);
    level.document->Apply(MakeFixStep(FixStepName(expected), entity, fix));
    EXPECT_EQ(level.document->History().Step(0).Name(),
              expected == CheckKind::RoadGap ? "Fix: road gap" : "Fix: road kink");
    EXPECT_EQ(MakeFixStep("again", entity, fix), nullptr)
        << "a fix applies only to the points it was made for";
    for (const Finding& f : CheckLevel(level.Snapshot())) {
        result.after.push_back(Described(f));
    }
    level.document->Undo();
    result.undoneExactly = SameEntityState(entity, *before);
    return result;
}

TEST(LevelChecks, FixesMendGapsAndKinksAndUndoExactly) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        CheckKind check;
    } fixes[] = {
        {"gap between ends", {kStraight, RoadAt(151.3, 0.7, 10)}, CheckKind::RoadGap},
        {"gap between ends facing each other",
         {kStraight, "Road 255 127 63 null 1.0 4 300 0 250 0 200 0 151 1 20"},
         CheckKind::RoadGap},
        {"gap to a joint",
         {"Road 255 127 63 null 1.0 7 0 0 50 0 100 0 150 0 200 0 250 0 300 0 20", RoadAt(150.5, 1.5, 90)},
         CheckKind::RoadGap},
        {"kink between two roads", {kStraight, RoadAt(150, 0, 30)}, CheckKind::RoadKink},
        {"kink at a joint",
         {"Road 255 127 63 null 1.0 7 0 0 50 0 100 0 150 0 150 50 150 100 150 150 20"},
         CheckKind::RoadKink},
    };
    for (const auto& c : fixes) {
        const Fixed fixed = FixFirst(c.lines, c.check);
        EXPECT_EQ(fixed.after, std::vector<std::string>{}) << c.name;
        EXPECT_TRUE(fixed.undoneExactly) << c.name;
    }
}

} // namespace
