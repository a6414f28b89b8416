/*
 * Runs CommandLine::Parse over a table of argument lists and compares the action, file and error
 * it returns.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ActionsAndErrors) {
    using A = CommandLine::Action;
    // After "--" a word is a file even if it starts with a dash, and a lone "-" is a file too. An
    // error leaves file empty, also when a file was given.
    const struct {
        std::vector<std::string> arguments;
        A action;
        const char* file;
        const char* error;
    } cases[] = {
        {{}, A::NewLevel, "", ""},
        {{"town.kv"}, A::Open, "town.kv", ""},
        {{"--print", "town.kv"}, A::Print, "town.kv", ""},
        {{"town.kv", "--print"}, A::Print, "town.kv", ""},
        {{"--", "-odd.kv"}, A::Open, "-odd.kv", ""},
        {{"-"}, A::Open, "-", ""},
        {{"--print"}, A::Usage, "", "--print needs a level file"},
        {{"a.kv", "b.kv"}, A::Usage, "", "one level file at a time"},
        {{"--frob", "a.kv"}, A::Usage, "", "unknown option '--frob'"},
    };
    for (const auto& c : cases) {
        const CommandLine line = CommandLine::Parse(c.arguments);
        EXPECT_EQ(line.action, c.action) << c.arguments.size();
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.error, c.error);
    }
}

} // namespace
