#pragma once

// A point in a view's client pixels: x to the right, y downwards from the client area's top-left
// corner.
struct ClientPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const ClientPoint&, const ClientPoint&) = default;
};

// A point in screen pixels, where the mouse pointer is placed. A separate type, so that a client
// point is never taken for one.
struct ScreenPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};
