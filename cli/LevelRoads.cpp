#include "LevelRoads.h"

#include "CdocMain.h"
#include "CheckedEntity.h"
#include "Finding.h"
#include "HeadlessEditor.h"
#include "JsonText.h"
#include "RoadNetwork.h"
#include "VisibleText.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <ostream>

namespace {

// A finite number within [low, high], the whole word.
bool ParseNumber(const std::string& text, double low, double high, double& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value) &&
           value >= low && value <= high;
}

// A distance to the six decimals a level file keeps, without trailing zeros.
std::string Distance(double value) {
    if (!std::isfinite(value)) {
        return FormatAmount(value);
    }
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::string text(buffer, result.ptr);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

const char* EndWord(bool atStart) {
    return atStart ? "start" : "end";
}

void WriteText(const std::vector<NetworkRoad>& roads, std::ostream& out) {
    for (const NetworkRoad& road : roads) {
        const std::string name = VisibleText(road.entity->name);
        if (!road.hasEnds) {
            out << name << ": no complete segment\n";
            continue;
        }
        for (const bool atStart : {true, false}) {
            const RoadEnd& end = atStart ? road.start : road.end;
            out << name << ' ' << EndWord(atStart) << " (";
            WriteJsonNumber(out, end.place.x);
            out << ", ";
            WriteJsonNumber(out, end.place.y);
            out << "): ";
            if (end.joins.empty()) {
                out << "meets nothing\n";
                continue;
            }
            out << "meets ";
            for (std::size_t j = 0; j < end.joins.size(); ++j) {
                const RoadJoin& join = end.joins[j];
                out << (j ? ", " : "") << VisibleText(roads[join.road].entity->name) << ' '
                    << EndWord(join.atStart);
                if (join.distance != 0.0) {
                    const std::string distance = Distance(join.distance);
                    out << ' ' << distance << (distance == "1" ? " unit" : " units") << " away";
                }
                if (join.hasAngle) {
                    out << " (" << FormatAmount(join.angle) << " degrees)";
                } else {
                    out << " (direction unknown)";
                }
            }
            out << '\n';
        }
    }
}

void WriteJson(const std::vector<NetworkRoad>& roads, std::ostream& out) {
    out << "{\"roads\": [";
    for (std::size_t r = 0; r < roads.size(); ++r) {
        const NetworkRoad& road = roads[r];
        out << (r ? ",\n" : "\n") << "  {\"name\": ";
        WriteJsonString(out, road.entity->name);
        out << ", \"position\": " << road.entity->key << ", \"ends\": [";
        if (road.hasEnds) {
            for (const bool atStart : {true, false}) {
                const RoadEnd& end = atStart ? road.start : road.end;
                out << (atStart ? "" : ", ") << "{\"end\": \"" << EndWord(atStart) << "\", \"place\": ";
                WriteJsonPoint(out, end.place);
                out << ", \"joins\": [";
                for (std::size_t j = 0; j < end.joins.size(); ++j) {
                    const RoadJoin& join = end.joins[j];
                    out << (j ? ", " : "") << "{\"name\": ";
                    WriteJsonString(out, roads[join.road].entity->name);
                    out << ", \"position\": " << roads[join.road].entity->key << ", \"end\": \""
                        << EndWord(join.atStart) << "\", \"distance\": ";
                    WriteJsonNumber(out, join.distance);
                    out << ", \"angle\": ";
                    if (join.hasAngle) {
                        WriteJsonNumber(out, join.angle);
                    } else {
                        out << "null";
                    }
                    out << '}';
                }
                out << "]}";
            }
        }
        out << "]}";
    }
    out << (roads.empty() ? "" : "\n") << "]}\n";
}

int Roads(const LevelToolAccess& access, const Invocation& invocation, CommandStreams& streams) {
    double gap = 0.0;
    if (const auto given = invocation.Option("--gap"); given && !ParseNumber(*given, 0.0, 1e12, gap)) {
        return access.usageError(streams, "--gap needs a distance of 0 or more, not '" + *given + "'");
    }
    HeadlessEditor editor;
    std::unique_ptr<CdocMain> level = editor.NewDocument();
    std::string name;
    if (const int status = access.load(invocation.operands.front(), streams, *level, name);
        status != ExitOk) {
        return status;
    }
    const std::vector<CheckedEntity> entities = SnapshotAll(level->Entities(), false);
    const std::vector<NetworkRoad> roads = FindRoadNetwork(entities, gap);
    if (invocation.Option("--json")) {
        WriteJson(roads, streams.out);
    } else {
        WriteText(roads, streams.out);
    }
    if (const int status = CommandLine::FinishOutput(streams, "marvane-level", ExitOk); status != ExitOk) {
        return status;
    }
    return access.reportUnread(*level, name, streams);
}

} // namespace

CommandSpec LevelRoadsCommand(LevelToolAccess access) {
    return {
        "roads",
        "LEVEL",
        "list the road network: each road's ends and the road ends that meet them",
        "Prints each road's two ends in list order (position 0, the top, first), one line an end,\n"
        "'ROAD start|end (X, Y): meets ROAD start|end (ANGLE degrees), ...' or 'meets nothing':\n"
        "the ends of other roads, and a road's own other end, that lie exactly on it or, with\n"
        "--gap, no farther from it than D (then with how far: 'ROAD end 0.4 units away'). The\n"
        "angle is between the two roads' directions of travel through the join: 0 where one\n"
        "carries straight on into the other. A road of fewer than 4 points has no ends ('ROAD: no\n"
        "complete segment'). --json prints one document: each road's name, list position and\n"
        "ends, each end's place and joins (name, position, end, distance, angle, null when an end\n"
        "has no direction). Exit status 0; 2 when the level cannot be read, 3 when reading it\n"
        "stopped early (what was read is still listed).\n",
        {{"", "--json", "", "print the network as one JSON document"},
         {"", "--gap", "D", "ends no farther apart than D level units meet (default 0: only equal ones)"}},
        [access](const Invocation& invocation, CommandStreams& streams) {
            return Roads(access, invocation, streams);
        }};
}
