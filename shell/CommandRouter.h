#pragma once

#include "CommandStates.h"

#include <functional>
#include <optional>
#include <vector>

// One link of the command chain: the active view, its document, the main frame, the application.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // The state of a command this target handles; nothing when it does not handle it.
    virtual std::optional<CommandState> QueryCommand(int id) = 0;
    // Carries out a command this target handles; called only while its state is enabled.
    virtual void OnCommand(int id) = 0;
};

// Sends each command to the first target of the chain that handles it. A command that no target
// handles is disabled, and a disabled command is not carried out, whether it comes from a menu, a
// toolbar or a keyboard shortcut: the state is tested again when the command arrives, because the
// shown enabled states are only refreshed later.
class CommandRouter {
public:
    // The chain as it stands now, from the view to the application; null links are skipped.
    using Chain = std::function<std::vector<CommandTarget*>()>;

    explicit CommandRouter(Chain chain);

    CommandState State(int id) const;
    // True when a target carried the command out.
    bool Execute(int id) const;

private:
    CommandTarget* Handler(int id, CommandState& state) const;

    Chain chain;
};
