#pragma once

#include "CommandLine.h"

#include <functional>
#include <string>

class CdocMain;

// What the check command takes from the level tool it belongs to, so that it opens levels, reports
// unread lines and usage errors exactly as the tool's other commands do.
struct LevelToolAccess {
    // Opens operand ("-": standard input) into the document and gives the name messages use.
    std::function<int(const std::string& operand, CommandStreams&, CdocMain&, std::string& name)> load;
    // ExitUnread, after saying where, when reading stopped early; else ExitOk.
    std::function<int(const CdocMain&, const std::string& name, CommandStreams&)> reportUnread;
    std::function<int(CommandStreams&, const std::string& message)> usageError;
};

// "check LEVEL...": the level checks, one line a finding or one JSON document.
CommandSpec LevelCheckCommand(LevelToolAccess access);
