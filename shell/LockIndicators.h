#pragma once

#include <QString>

#include <optional>

// The keyboard's lock states, each unknown when the platform does not tell.
struct LockStates {
    std::optional<bool> caps;
    std::optional<bool> num;
    std::optional<bool> scroll;
};

struct _XDisplay;

// The lock states as the X server's keyboard extension reports them while the program runs on xcb.
// The display and the indicators' names are looked up once, when it is made (after the application);
// elsewhere every state is unknown.
class LockIndicators {
public:
    LockIndicators();

    LockStates Read() const;
    // What the indicator pane with the id (59137 CAP, 59138 NUM, 59139 SCRL) shows: its name while
    // the lock is on, nothing while it is off or unknown.
    static QString PaneText(int paneId, const LockStates& states);

private:
    std::optional<bool> State(unsigned long name) const;

    _XDisplay* display = nullptr;
    unsigned long capsName = 0;
    unsigned long numName = 0;
    unsigned long scrollName = 0;
};
