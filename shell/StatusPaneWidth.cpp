#include "StatusPaneWidth.h"

#include <algorithm>

int StatusPaneWidth::Next(int current, int needed) {
    const int wanted = std::max(needed, kLeastWidth);
    if (wanted > current) {
        return wanted;
    }
    // Shrinks only when more than a third of the pane would stand empty.
    return wanted * 3 < current * 2 ? wanted : current;
}
