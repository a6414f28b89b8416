#pragma once

// A point in client pixels: x to the right, y downwards from the client area's top-left corner.
struct ClientPoint {
    int x = 0;
    int y = 0;
};

// What a tool needs from the view it works in.
class ToolView {
public:
    virtual ~ToolView() = default;

    // Marks the whole client area for a new frame, with erase.
    virtual void Invalidate() = 0;
    virtual ClientPoint ClientToScreen(ClientPoint clientPoint) = 0;
    // Moves the mouse pointer to a point in screen pixels.
    virtual void SetPointerPos(ClientPoint screenPoint) = 0;
};
