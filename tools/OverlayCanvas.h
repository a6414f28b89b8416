#pragma once

// A solid pen.
struct OverlayPen {
    int red = 0;
    int green = 0;
    int blue = 0;
    int width = 1;
};

// A fill for closed shapes; a hollow brush leaves the inside untouched.
struct OverlayBrush {
    bool hollow = true;
    int red = 0;
    int green = 0;
    int blue = 0;
};

// What a tool's overlay draws on, in client pixels, over the finished frame.
class OverlayCanvas {
public:
    virtual ~OverlayCanvas() = default;

    // Each returns the pen or brush it replaces, so that the caller can put it back.
    virtual OverlayPen SelectPen(const OverlayPen& pen) = 0;
    virtual OverlayBrush SelectBrush(const OverlayBrush& brush) = 0;
    // An ellipse inscribed in the rectangle, outlined with the pen and filled with the brush.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // A line with the pen from the current position to (x, y), which becomes the current position.
    virtual void LineTo(int x, int y) = 0;
};
