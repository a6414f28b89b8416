#include "LevelIssues.h"
#include "CheckFixture.h"
#include "Entity.h"
#include "HistorySteps.h"
#include "LevelChecker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kStraight = "Road 255 127 63 null 1.0 4 0 0 50 0 100 0 150 0 20";
const std::string kJoined = "Road 255 127 63 null 1.0 4 150 0 200 0 250 0 300 0 20";

std::vector<std::string> Messages(const CheckResult& result) {
    std::vector<std::string> text;
    for (const Finding& f : result.findings) {
        text.push_back(f.message);
    }
    return text;
}

// Moves the entity by (dx, 0) as a command does.
void Move(CdocMain& document, Entity& entity, double dx) {
    document.Apply(MakeTranslationStep("Nudge", {&entity}, Vector3(dx, 0.0, 0.0)));
}

// Pairs of roads 200 units apart, each pair joined end to end: a level large enough to be checked
// change by change.
std::vector<std::string> JoinedRoadPairs() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; lines.size() < LevelIssues::kIncrementalFrom + 2; ++i) {
        const std::string y = std::to_string(200.0 * static_cast<double>(i));
        lines.push_back("Road 255 127 63 null 1.0 4 0 " + y + " 50 " + y + " 100 " + y + " 150 " + y + " 20");
        lines.push_back("Road 255 127 63 null 1.0 4 150 " + y + " 200 " + y + " 250 " + y + " 300 " + y +
                        " 20");
    }
    return lines;
}

TEST(LevelIssues, FollowTheLevelAndThrowAwayResultsOfOlderStates) {
    CheckFixture level({kStraight, kJoined});
    LevelIssues issues(*level.document, {});
    ASSERT_TRUE(issues.WaitForCurrent(10.0));
    EXPECT_EQ(Messages(*issues.Result()), std::vector<std::string>{});

    Entity& road = *level.document->GetEntityAt(0);
    Move(*level.document, road, 0.5);
    // Until the change has been checked, the result is of the level as it was: it names nothing.
    EXPECT_FALSE(issues.ResultIsCurrent());
    EXPECT_EQ(issues.EntityOf(LevelIssues::KeyOf(road)), nullptr);
    ASSERT_TRUE(issues.WaitForCurrent(10.0));
    ASSERT_EQ(Messages(*issues.Result()),
              std::vector<std::string>{"Road01 ends 0.5 units from Road02's end"});
    EXPECT_EQ(issues.EntityOf(issues.Result()->findings[0].entities[0]), &road);
    EXPECT_EQ(issues.Result()->warnings, 1u);

    // Two changes before the checker takes them: one result, for the newest state.
    Move(*level.document, road, 1.0);
    issues.Flush();
    Move(*level.document, road, -1.5);
    ASSERT_TRUE(issues.WaitForCurrent(10.0));
    EXPECT_EQ(Messages(*issues.Result()), std::vector<std::string>{});

    level.document->Apply(MakeRemovalStep("Delete", *level.document, road));
    ASSERT_TRUE(issues.WaitForCurrent(10.0));
    EXPECT_EQ(issues.Result()->errors + issues.Result()->warnings + issues.Result()->infos, 0u);
}

TEST(LevelIssues, ALargeLevelIsCheckedChangeByChangeAsAFreshCheckWould) {
    CheckFixture level(JoinedRoadPairs());
    LevelIssues issues(*level.document, {});
    ASSERT_TRUE(issues.WaitForCurrent(60.0));
    EXPECT_EQ(issues.Result()->warnings, 0u);
    for (const int position : {0, 7, 5000}) {
        Move(*level.document, *level.document->GetEntityAt(position), 0.25);
        ASSERT_TRUE(issues.WaitForCurrent(60.0));
    }
    level.document->Apply(MakeRemovalStep("Delete", *level.document, *level.document->GetEntityAt(3)));
    ASSERT_TRUE(issues.WaitForCurrent(60.0));
    const std::vector<Finding> fresh = CheckLevel(level.Snapshot());
    ASSERT_FALSE(fresh.empty());
    std::vector<std::string> expected;
    for (const Finding& f : fresh) {
        expected.push_back(f.message);
    }
    EXPECT_EQ(Messages(*issues.Result()), expected);
}

TEST(LevelIssues, ALargeLevelIsCopiedInSlicesAndWhatChangesMeanwhileIsCheckedToo) {
    CheckFixture level(JoinedRoadPairs());
    LevelIssues issues(*level.document, {});
    // One step of the copy a flush: changes come between the steps.
    ASSERT_TRUE(issues.Flush(0.0));
    Move(*level.document, *level.document->GetEntityAt(7), 0.25);
    ASSERT_TRUE(issues.Flush(0.0));
    ASSERT_TRUE(issues.Flush(0.0));
    EXPECT_FALSE(issues.ResultIsCurrent());
    // A removal starts the copy afresh, and a change after it is still seen.
    level.document->Apply(MakeRemovalStep("Delete", *level.document, *level.document->GetEntityAt(3)));
    ASSERT_TRUE(issues.Flush(0.0));
    Move(*level.document, *level.document->GetEntityAt(15000), 0.25);
    ASSERT_TRUE(issues.Flush(0.0));
    ASSERT_TRUE(issues.WaitForCurrent(60.0));
    std::vector<std::string> expected;
    for (const Finding& f : CheckLevel(level.Snapshot())) {
        expected.push_back(f.message);
    }
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(Messages(*issues.Result()), expected);
}

} // namespace
