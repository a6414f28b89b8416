#pragma once

#include "CursorShape.h"
#include "ViewWindow.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A level view's window without a window: records what the view's input handling asks of it and
// keeps track of the XOR-ed mouse markers on the screen. Screen pixels are client pixels shifted by
// a fixed offset; picking is whatever pick says.
class FakeViewWindow : public ViewWindow {
public:
    static constexpr ClientPoint kScreenOffset{300, 200};

    void Invalidate() override { ++invalidations; }
    ScreenPoint ClientToScreen(ClientPoint p) override {
        return {p.x + kScreenOffset.x, p.y + kScreenOffset.y};
    }
    void SetPointerPos(ScreenPoint screenPoint) override { pointerMoves.push_back(screenPoint); }
    void SetCursor(CursorShape shape) override { cursor = shape; }
    void XorMouseMarker(ClientPoint topLeft) override {
        ++markerXors;
        // A second XOR at the same place restores the pixels.
        const std::pair<int, int> key{topLeft.x, topLeft.y};
        if (!markersOnScreen.erase(key)) {
            markersOnScreen.insert(key);
        }
    }
    void XorRectangle(ClientPoint a, ClientPoint b) override {
        const std::pair<std::pair<int, int>, std::pair<int, int>> key{{a.x, a.y}, {b.x, b.y}};
        if (!rectanglesOnScreen.erase(key)) {
            rectanglesOnScreen.insert(key);
        }
    }
    void SetPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }
    int PickEntity(ClientPoint point) override { return pick ? pick(point) : -1; }
    void OpenPopupMenu(ClientPoint point) override { popups.push_back(point); }
    std::optional<double> RunGridStepDialog(double step) override {
        dialogSteps.push_back(step);
        return dialogResult;
    }

    // What a new frame does to the screen: it replaces every marker.
    void NewFrame() {
        markersOnScreen.clear();
        rectanglesOnScreen.clear();
    }

    int invalidations = 0;
    int markerXors = 0;
    std::set<std::pair<int, int>> markersOnScreen;
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> rectanglesOnScreen;
    std::vector<ScreenPoint> pointerMoves;
    std::optional<CursorShape> cursor;
    std::map<int, std::string> panes;
    bool captured = false;
    std::function<int(ClientPoint)> pick;
    std::vector<ClientPoint> popups;
    std::vector<double> dialogSteps;
    std::optional<double> dialogResult;
};
