#pragma once

#include <string>
#include <vector>

// Sets up a git repository to diff and merge levels with the level tool: the attributes line for
// "*.kv" in the work tree's top .gitattributes, and the diff and merge drivers in the repository's
// own config. Runs git for what git knows (where the work tree and the config are, the config's
// values); touches nothing else.
class GitSetup {
public:
    // tool: the absolute path of the level tool the drivers call.
    explicit GitSetup(std::string tool) : tool(std::move(tool)) {}

    static constexpr const char* kAttributes = "*.kv -text diff=marvane merge=marvane";

    // The driver settings, as key and value.
    std::vector<std::pair<std::string, std::string>> Settings() const;

    // Sets up the repository whose work tree holds folder. Each change made is described in changes.
    // On failure returns false and error says why.
    bool Run(const std::string& folder, std::vector<std::string>& changes, std::string& error) const;

private:
    std::string tool;
};
