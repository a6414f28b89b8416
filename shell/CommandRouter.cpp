/*
 * Looks up who answers for a command, asking the chain afresh each time, so state and execution
 * follow the targets of that moment.
 */
#include "CommandRouter.h"

CommandRouter::CommandRouter(Chain chain_) : chain(std::move(chain_)) {}

CommandTarget* CommandRouter::Handler(int id, CommandState& state) const {
    for (CommandTarget* target : chain()) {
        if (target == nullptr) {
            continue;
        }
        // The first answer ends the search, even a disabled one; later targets are not asked.
        if (const std::optional<CommandState> answer = target->QueryCommand(id)) {
            state = *answer;
            return target;
        }
    }
    state = CommandState{};
    return nullptr;
}

CommandState CommandRouter::State(int id) const {
    CommandState state;
    Handler(id, state);
    return state;
}

bool CommandRouter::Execute(int id) const {
    CommandState state;
    CommandTarget* target = Handler(id, state);
    if (target == nullptr || !state.enabled) {
        return false;
    }
    target->OnCommand(id);
    return true;
}
