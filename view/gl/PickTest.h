#pragma once

#include "ViewCamera.h"

// Exact tests of what GL's selection reports for a pick box: whether a primitive, in window
// coordinates, reaches the closed box [x0, x1] x [y0, y1].
struct PickBox {
    double x0, y0, x1, y1;
};

// A filled triangle, also a degenerate one (GL selects those as well).
bool TriangleHitsBox(WindowPoint a, WindowPoint b, WindowPoint c, const PickBox& box);
// A line width pixels wide, as GL widens lines: by half the width on both sides along the minor axis
// (vertically for a line that runs more across than up), without caps. Width 0 is the bare segment.
bool LineHitsBox(WindowPoint a, WindowPoint b, double width, const PickBox& box);
