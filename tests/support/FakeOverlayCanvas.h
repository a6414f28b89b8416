#pragma once

#include "OverlayCanvas.h"

#include <vector>

// Records every drawing call together with the pen and brush selected at the time.
class FakeOverlayCanvas : public OverlayCanvas {
public:
    struct EllipseCall {
        int left, top, right, bottom;
        OverlayPen pen;
        OverlayBrush brush;
    };
    struct LineCall {
        int x0, y0, x1, y1;
        OverlayPen pen;
    };

    OverlayPen SelectPen(const OverlayPen& p) override {
        const OverlayPen old = pen;
        pen = p;
        return old;
    }
    OverlayBrush SelectBrush(const OverlayBrush& b) override {
        const OverlayBrush old = brush;
        brush = b;
        return old;
    }
    void Ellipse(int left, int top, int right, int bottom) override {
        ellipses.push_back({left, top, right, bottom, pen, brush});
    }
    void MoveTo(int x, int y) override {
        penX = x;
        penY = y;
    }
    void LineTo(int x, int y) override {
        lines.push_back({penX, penY, x, y, pen});
        penX = x;
        penY = y;
    }

    // The canvas starts with a pen and a brush that no tool uses, so that restoring them shows.
    OverlayPen pen{10, 20, 30, 7};
    OverlayBrush brush{false, 40, 50, 60};
    int penX = -1;
    int penY = -1;
    std::vector<EllipseCall> ellipses;
    std::vector<LineCall> lines;
};
