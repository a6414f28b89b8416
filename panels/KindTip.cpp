#include "KindTip.h"

std::string KindTip(const std::string& kind, int minPoints, int maxPoints) {
    const std::string least = std::to_string(minPoints);
    if (maxPoints == minPoints) {
        return kind + ": " + least + " points; the last click finishes it";
    }
    if (maxPoints >= 0) {
        return kind + ": " + least + " to " + std::to_string(maxPoints) + " points";
    }
    std::string tip = kind + ": " + least + " points or more; Enter or a right click finishes it";
    // A road is whole segments of three points after the first: finishing drops what does not
    // complete one.
    if (kind == "Road") {
        tip +=
            ". A road keeps 3k + 1 points (4, 7, 10, ...): points after the last whole segment are dropped";
    }
    return tip;
}
