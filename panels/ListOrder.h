#pragma once

#include <QStringView>

// The order of a sorted list box: a word sort that ignores case. Letters come after digits, and
// digits after the other signs (so "grass_2" comes before "grass1"), while hyphens and apostrophes
// are passed over ("road-2" stands between "road1" and "road3") and only tell otherwise equal
// texts apart. Negative when a comes first, 0 for texts equal but for case.
int CompareListText(QStringView a, QStringView b);
