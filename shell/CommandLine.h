#pragma once

#include <string>
#include <vector>

// What the program was asked to do at start: open a new empty level, open a file, or print a file
// and end.
struct CommandLine {
    enum class Action { NewLevel, Open, Print, Usage };

    Action action = Action::NewLevel;
    std::string file;
    // For Usage: what was wrong.
    std::string error;

    // The arguments after the program's name. "--" ends the options, so a file named "-x" can be given.
    static CommandLine Parse(const std::vector<std::string>& arguments);
};

inline constexpr const char* kUsageText = "Usage: marvane [FILE.kv]\n"
                                          "       marvane --print FILE.kv\n";
