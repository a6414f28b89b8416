#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kStraight = "Road 255 127 63 null 1.0 4 0 0 50 0 100 0 150 0 20\r\n";
const std::string kGap = "Road 255 127 63 null 1.0 4 150.4 0 200 0 250 0 300 0 20\r\n";
const std::string kNoWidth = "Road 255 127 63 null 1.0 4 0 100 50 100 100 100 150 100 0\r\n";

class LevelCheckCommand : public ::testing::Test {
protected:
    TempDir dir;
    const std::string clean = dir.Write("clean.kv", kStraight);
    const std::string gap = dir.Write("gap.kv", kStraight + kGap);
    const std::string broken = dir.Write("broken.kv", kStraight + kGap + kNoWidth);
};

TEST_F(LevelCheckCommand, PrintsALineAFindingAndExitsByTheFailOnSeverity) {
    const ToolRun run = Tool({"check", clean, gap, broken});
    EXPECT_EQ(run.out, gap +
                           ": warning road-gap: Road01 ends 0.4 units from Road02's end (Road01, Road02)\n" +
                           broken + ": error road-width: Road01 has width 0 (Road01)\n" + broken +
                           ": warning road-gap: Road02 ends 0.4 units from Road03's end (Road02, Road03)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");

    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"check", clean}, 0},
        {{"check", gap}, 0},
        {{"check", gap, "--fail-on", "warning"}, 1},
        {{"check", gap, "--fail-on", "info"}, 1},
        {{"check", gap, "--fail-on=warning", "--gap", "0.3"}, 0},
        {{"check", broken}, 1},
        {{"check", clean, dir.File("none.kv")}, 2},
        {{"check", "--fail-on", "fatal", clean}, 1},
        {{"check", "--gap", "-1", clean}, 1},
        {{"check", "--kink", "200", clean}, 1},
        {{"check"}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tool(c.arguments).status, c.status) << c.arguments.back();
    }
}

TEST_F(LevelCheckCommand, ReadingStoppedEarlyWinsOverFindingsAndAnUnreadableFileOverBoth) {
    const std::string partial = dir.Write("partial.kv", "Lorry 1 2 3\r\n" + kStraight + kNoWidth);
    const ToolRun run = Tool({"check", partial});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("road-width"), std::string::npos);
    EXPECT_NE(run.err.find("reading stopped at line 1"), std::string::npos);
    EXPECT_EQ(Tool({"check", partial, dir.File("none.kv")}).status, 2);
}

TEST_F(LevelCheckCommand, JsonHoldsEveryFindingWithItsEntitiesAndPlace) {
    const ToolRun run = Tool({"check", "--json", "-", clean}, kStraight + kGap);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "{\"findings\": [\n"
                       "  {\"file\": \"standard input\", \"id\": \"road-gap\", \"severity\": \"warning\", "
                       "\"message\": \"Road01 ends 0.4 units from Road02's end\", \"entities\": [{\"name\": "
                       "\"Road01\", \"position\": 0}, {\"name\": \"Road02\", \"position\": 1}], \"place\": "
                       "[150.4, 0], \"fixable\": true}\n"
                       "]}\n");
    EXPECT_EQ(Tool({"check", "--json", clean}).out, "{\"findings\": []}\n");
}

} // namespace
