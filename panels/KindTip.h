#pragma once

#include <string>

// The entity list's tooltip for a kind: its name, and how many points placing it takes. maxPoints
// is -1 for kinds without an upper limit, which Enter or a right click finishes.
std::string KindTip(const std::string& kind, int minPoints, int maxPoints);
