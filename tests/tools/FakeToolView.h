#pragma once

#include "ToolView.h"

#include <vector>

// Records what a tool asks of its view. Screen pixels are client pixels shifted by a fixed offset.
class FakeToolView : public ToolView {
public:
    static constexpr ClientPoint kScreenOffset{300, 200};

    void Invalidate() override { ++invalidations; }
    ClientPoint ClientToScreen(ClientPoint p) override {
        return {p.x + kScreenOffset.x, p.y + kScreenOffset.y};
    }
    void SetPointerPos(ClientPoint screenPoint) override { pointerMoves.push_back(screenPoint); }

    int invalidations = 0;
    std::vector<ClientPoint> pointerMoves;
};
