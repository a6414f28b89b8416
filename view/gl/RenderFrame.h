#pragma once

#include "PixelPoint.h"
#include "ViewCamera.h"

// What one frame of a level view is drawn from: the view's camera and grid (projection, viewBox,
// client size, zoom, grid step) and how the view is shown.
struct RenderFrame {
    ViewCamera camera;
    // Physical pixels per logical pixel: the viewport and line widths are scaled by it.
    double devicePixelRatio = 1.0;
    bool drawGrid = true;
    // Control-point, pivot and mouse markers after the frame.
    bool drawMarkers = true;
    // Where the mouse marker goes while an entity without points is being placed: the last mouse
    // point, snapped as the view snaps it (ViewCamera::SnappedClientPoint).
    ClientPoint mouseMarkerPoint;
};

// The mouse marker that is on the screen, so that the next one can XOR it away.
struct MarkerState {
    bool markerShown = false;
    ClientPoint markerOrigin;
};
