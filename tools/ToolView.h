#pragma once

#include "CursorShape.h"
#include "PixelPoint.h"

// What a tool and the edit controller need from the view that handles the input.
class ToolView {
public:
    virtual ~ToolView() = default;

    // Marks the whole client area for a new frame, with erase.
    virtual void Invalidate() = 0;
    virtual ScreenPoint ClientToScreen(ClientPoint clientPoint) = 0;
    // Moves the mouse pointer to a point on the screen.
    virtual void SetPointerPos(ScreenPoint screenPoint) = 0;
    // Shows shape as the mouse cursor over this view.
    virtual void SetCursor(CursorShape shape) = 0;
};
