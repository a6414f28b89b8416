#pragma once

#include "CursorShape.h"
#include "ToolView.h"

#include <optional>
#include <vector>

// Records what a tool or the edit controller asks of its view. Screen pixels are client pixels
// shifted by a fixed offset.
class FakeToolView : public ToolView {
public:
    static constexpr ClientPoint kScreenOffset{300, 200};

    void Invalidate() override { ++invalidations; }
    ScreenPoint ClientToScreen(ClientPoint p) override {
        return {p.x + kScreenOffset.x, p.y + kScreenOffset.y};
    }
    void SetPointerPos(ScreenPoint screenPoint) override { pointerMoves.push_back(screenPoint); }
    void SetCursor(CursorShape shape) override { cursor = shape; }

    int invalidations = 0;
    std::vector<ScreenPoint> pointerMoves;
    std::optional<CursorShape> cursor;
};
