#pragma once

#include <QString>

#include <optional>

// The keyboard's lock states, each unknown when the platform does not tell.
struct LockStates {
    std::optional<bool> caps;
    std::optional<bool> num;
    std::optional<bool> scroll;
};

namespace LockIndicators {

// Read from the X server's keyboard extension when the program runs on xcb; all unknown elsewhere.
LockStates Read();
// What the indicator pane with the id (59137 CAP, 59138 NUM, 59139 SCRL) shows: its name while the
// lock is on, nothing while it is off or unknown.
QString PaneText(int paneId, const LockStates& states);

} // namespace LockIndicators
