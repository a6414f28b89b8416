/*
 * Sorts the arguments into options and files, then judges the combination, so --print may stand
 * before or after its file.
 */
#include "CommandLine.h"

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool options = true;
    bool print = false;
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--print") {
            print = true;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" does not come here but counts as a file, as does "--print" once "--" has
            // been seen.
            line.action = Action::Usage;
            line.error = "unknown option '" + argument + "'";
            return line;
        } else {
            files.push_back(argument);
        }
    }
    // With neither files nor --print no branch applies, and the default NewLevel stands.
    if (files.size() > 1) {
        line.action = Action::Usage;
        line.error = "one level file at a time";
    } else if (print && files.empty()) {
        line.action = Action::Usage;
        line.error = "--print needs a level file";
    } else if (!files.empty()) {
        line.action = print ? Action::Print : Action::Open;
        line.file = files.front();
    }
    return line;
}
