#pragma once

#include "BoundingBox.h"
#include "ToolView.h"

// What one frame of a level view is drawn from: plain values of the view's camera and grid.
struct RenderFrame {
    // The orthographic projection in level units. It equals viewBox except after the view's first
    // projection of an odd size, which reaches one unit further right or up.
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    // The visible level area: the grid runs over it and markers are placed through it.
    BoundingBox viewBox;
    // The client area in logical pixels (y downwards for client points).
    int clientWidth = 0;
    int clientHeight = 0;
    // Physical pixels per logical pixel: the viewport and line widths are scaled by it.
    double devicePixelRatio = 1.0;
    double zoom = 1.0;
    double gridStep = 25.0;
    bool drawGrid = true;
    // Control-point, pivot and mouse markers after the frame.
    bool drawMarkers = true;
    // Where the mouse marker goes while an entity without points is being placed: the last mouse
    // point, already snapped the way the view snaps it.
    ClientPoint mouseMarkerPoint;

    int PhysicalWidth() const;
    int PhysicalHeight() const;
};

// The mouse marker that is on the screen, so that the next one can XOR it away.
struct MarkerState {
    bool markerShown = false;
    ClientPoint markerOrigin;
};
