#include "StatusPaneWidth.h"

#include <algorithm>

int StatusPaneWidth::Next(int current, int needed) {
    const int wanted = std::max(needed, kLeastWidth);
    if (wanted > current) {
        return wanted;
    }
    // Shrinks only when the text would leave more than a third of the pane empty.
    return needed * 3 < current * 2 ? wanted : current;
}
