#pragma once

#include "LevelTool.h"

#include <sstream>
#include <string>
#include <vector>

// What one in-process run of the level tool gave: its exit status and both output streams.
struct ToolRun {
    int status;
    std::string out, err;
};

inline ToolRun Tool(std::vector<std::string> arguments, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = RunLevelTool(arguments, in, out, err);
    return {status, out.str(), err.str()};
}
