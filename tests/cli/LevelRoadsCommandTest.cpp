#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A road line through the given x, y pairs, width 20.
std::string Road(const std::vector<double>& xy) {
    std::string line = "Road 255 127 63 null 1.0 " + std::to_string(xy.size() / 2);
    for (const double v : xy) {
        line += ' ' + std::to_string(v);
    }
    return line + " 20\r\n";
}

// A level whose list holds lines in their order: the file's last line is list position 0.
std::string Level(const std::vector<std::string>& lines) {
    std::string level;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        level += *line;
    }
    return level;
}

const std::string kEast = Road({0, 0, 50, 0, 100, 0, 150, 0});
const std::string kOnEast = Road({150, 0, 200, 0, 250, 0, 300, 0});
const std::string kNearEast = Road({150.4, 0, 200, 0, 250, 0, 300, 0});
const std::string kNorthFromEast = Road({150, 0, 150, 50, 150, 100, 150, 150});
// Ends 0.3 apart on both sides of x = 64, where the end grid's cells meet.
const std::string kToCellEdge = Road({0, 10, 20, 10, 40, 10, 63.9, 10});
const std::string kFromCellEdge = Road({64.2, 10, 100, 10, 150, 10, 200, 10});

TEST(LevelRoadsCommand, ListsEachEndWithTheEndsThatMeetItAndTheAngleThere) {
    const struct {
        const char* what;
        std::string level;
        std::vector<std::string> options;
        std::string text, json;
    } cases[] = {
        {"exact joins, three ends at one point",
         Level({kEast, kOnEast, kNorthFromEast}),
         {},
         "Road01 start (0, 0): meets nothing\n"
         "Road01 end (150, 0): meets Road02 start (0 degrees), Road03 start (90 degrees)\n"
         "Road02 start (150, 0): meets Road01 end (0 degrees), Road03 start (90 degrees)\n"
         "Road02 end (300, 0): meets nothing\n"
         "Road03 start (150, 0): meets Road01 end (90 degrees), Road02 start (90 degrees)\n"
         "Road03 end (150, 150): meets nothing\n",
         ""},
        {"near joins within the gap",
         Level({kEast, kNearEast, kToCellEdge, kFromCellEdge}),
         {"--gap", "0.5"},
         "Road01 start (0, 0): meets nothing\n"
         "Road01 end (150, 0): meets Road02 start 0.4 units away (0 degrees)\n"
         "Road02 start (150.4, 0): meets Road01 end 0.4 units away (0 degrees)\n"
         "Road02 end (300, 0): meets nothing\n"
         "Road03 start (0, 10): meets nothing\n"
         "Road03 end (63.9, 10): meets Road04 start 0.3 units away (0 degrees)\n"
         "Road04 start (64.2, 10): meets Road03 end 0.3 units away (0 degrees)\n"
         "Road04 end (200, 10): meets nothing\n",
         ""},
        {"near joins beyond the gap",
         Level({kEast, kNearEast, kToCellEdge, kFromCellEdge}),
         {"--gap", "0.25"},
         "Road01 start (0, 0): meets nothing\n"
         "Road01 end (150, 0): meets nothing\n"
         "Road02 start (150.4, 0): meets nothing\n"
         "Road02 end (300, 0): meets nothing\n"
         "Road03 start (0, 10): meets nothing\n"
         "Road03 end (63.9, 10): meets nothing\n"
         "Road04 start (64.2, 10): meets nothing\n"
         "Road04 end (200, 10): meets nothing\n",
         ""},
        {"a road joined to itself",
         Road({0, 0, 100, 0, 100, 100, 0, 0}),
         {},
         "Road01 start (0, 0): meets Road01 end (135 degrees)\n"
         "Road01 end (0, 0): meets Road01 start (135 degrees)\n",
         "{\"roads\": [\n"
         "  {\"name\": \"Road01\", \"position\": 0, \"ends\": [{\"end\": \"start\", \"place\": [0, 0], "
         "\"joins\": [{\"name\": \"Road01\", \"position\": 0, \"end\": \"end\", \"distance\": 0, \"angle\": "
         "135}]}, {\"end\": \"end\", \"place\": [0, 0], \"joins\": [{\"name\": \"Road01\", \"position\": 0, "
         "\"end\": \"start\", \"distance\": 0, \"angle\": 135}]}]}\n"
         "]}\n"},
        {"a road of one point and one without a direction",
         Level({Road({0, 0, 10, 10}), Road({5, 5, 5, 5, 5, 5, 5, 5}), Road({5, 5, 50, 5, 100, 5, 150, 5})}),
         {},
         "Road01: no complete segment\n"
         "Road02 start (5, 5): meets Road02 end (direction unknown), Road03 start (direction unknown)\n"
         "Road02 end (5, 5): meets Road02 start (direction unknown), Road03 start (direction unknown)\n"
         "Road03 start (5, 5): meets Road02 start (direction unknown), Road02 end (direction unknown)\n"
         "Road03 end (150, 5): meets nothing\n",
         "{\"roads\": [\n"
         "  {\"name\": \"Road01\", \"position\": 0, \"ends\": []},\n"
         "  {\"name\": \"Road02\", \"position\": 1, \"ends\": [{\"end\": \"start\", \"place\": [5, 5], "
         "\"joins\": [{\"name\": \"Road02\", \"position\": 1, \"end\": \"end\", \"distance\": 0, \"angle\": "
         "null}, {\"name\": \"Road03\", \"position\": 2, \"end\": \"start\", \"distance\": 0, \"angle\": "
         "null}]}, {\"end\": \"end\", \"place\": [5, 5], \"joins\": [{\"name\": \"Road02\", \"position\": 1, "
         "\"end\": \"start\", \"distance\": 0, \"angle\": null}, {\"name\": \"Road03\", \"position\": 2, "
         "\"end\": \"start\", \"distance\": 0, \"angle\": null}]}]},\n"
         "  {\"name\": \"Road03\", \"position\": 2, \"ends\": [{\"end\": \"start\", \"place\": [5, 5], "
         "\"joins\": [{\"name\": \"Road02\", \"position\": 1, \"end\": \"start\", \"distance\": 0, "
         "\"angle\": null}, {\"name\": \"Road02\", \"position\": 1, \"end\": \"end\", \"distance\": 0, "
         "\"angle\": null}]}, {\"end\": \"end\", \"place\": [150, 5], \"joins\": []}]}\n"
         "]}\n"},
        {"a level with no roads", "Building 0 255 255 null 1.0 2 0 0 10 10\r\n", {}, "", "{\"roads\": []}\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"roads", "-"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun text = Tool(arguments, c.level);
        EXPECT_EQ(text.out, c.text) << c.what;
        EXPECT_EQ(text.status, 0) << c.what;
        EXPECT_EQ(text.err, "") << c.what;
        if (!c.json.empty()) {
            arguments.push_back("--json");
            EXPECT_EQ(Tool(arguments, c.level).out, c.json) << c.what;
        }
    }
}

TEST(LevelRoadsCommand, JsonGivesTheFullDistanceAndAngleOfANearKinkedJoin) {
    const ToolRun run = Tool({"roads", "--json", "--gap=1", "-"},
                             Level({kEast, Road({150.5, 0, 150.5, 50, 150.5, 100, 150.5, 150})}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "{\"roads\": [\n"
              "  {\"name\": \"Road01\", \"position\": 0, \"ends\": [{\"end\": \"start\", \"place\": [0, "
              "0], \"joins\": []}, {\"end\": \"end\", \"place\": [150, 0], \"joins\": [{\"name\": "
              "\"Road02\", \"position\": 1, \"end\": \"start\", \"distance\": 0.5, \"angle\": 90}]}]},\n"
              "  {\"name\": \"Road02\", \"position\": 1, \"ends\": [{\"end\": \"start\", \"place\": "
              "[150.5, 0], \"joins\": [{\"name\": \"Road01\", \"position\": 0, \"end\": \"end\", "
              "\"distance\": 0.5, \"angle\": 90}]}, {\"end\": \"end\", \"place\": [150.5, 150], "
              "\"joins\": []}]}\n"
              "]}\n");
}

TEST(LevelRoadsCommand, ExitsAsTheOtherCommandsOnUsageErrorsAndUnreadableLevels) {
    TempDir dir;
    const std::string partial = dir.Write("partial.kv", Level({kEast, "Lorry 1 2 3\r\n", kOnEast}));
    const ToolRun run = Tool({"roads", partial});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "Road01 start (0, 0): meets nothing\nRoad01 end (150, 0): meets nothing\n");
    EXPECT_NE(run.err.find("reading stopped at line 2"), std::string::npos) << run.err;

    const ToolRun missing = Tool({"roads", dir.File("none.kv")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");

    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } usage[] = {
        {{"roads"}, ""},
        {{"roads", partial, partial}, ""},
        {{"roads", "--gap", "-1", partial}, "--gap needs a distance of 0 or more, not '-1'"},
        {{"roads", "--gap", "nan", partial}, "--gap needs a distance of 0 or more, not 'nan'"},
        {{"roads", "--kink", "20", partial}, ""},
    };
    for (const auto& c : usage) {
        const ToolRun u = Tool(c.arguments);
        EXPECT_EQ(u.status, 1) << c.arguments.back();
        EXPECT_NE(u.err.find(c.message), std::string::npos) << u.err;
        EXPECT_NE(u.err.find("marvane-level roads"), std::string::npos) << u.err;
    }
}

} // namespace
