#pragma once

#include "PixelPoint.h"
#include "ToolView.h"

#include <optional>
#include <string>
#include <vector>

// What a level view's input handling (ViewInput) needs of its window, beyond what tools need of
// it (ToolView: invalidate, client to screen, pointer warping, the cursor). The widget implements
// it; points are in logical client pixels.
class ViewWindow : public ToolView {
public:
    // The 6 x 6 mouse marker XOR-ed onto what the window shows now, with its top-left corner at
    // topLeft, without drawing a new frame; the same call again erases it.
    virtual void XorMouseMarker(ClientPoint topLeft) = 0;
    // The one-pixel outline of the rectangle with corners a and b (either way round) XOR-ed onto
    // what the window shows now, without drawing a new frame; the same call again erases it.
    virtual void XorRectangle(ClientPoint a, ClientPoint b) = 0;
    // Status-bar panes 1 (pointer position), 2 (entity under the pointer), 3 (grid step) and 4
    // (zoom).
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    // The window keeps receiving mouse events outside its area until ReleaseMouse.
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    // The pick name (the document position) of the entity drawn on top under the 2 x 2 pixel
    // square around point, the selection's discs counting as drawn last; -1 for none.
    virtual int PickEntity(ClientPoint point) = 0;
    // The positions, in drawing order, of the entities whose picture may reach the 2 x 2 pixel square
    // around point, as the window's index of where entities draw tells; nothing from a window without
    // one, and then every entity may.
    virtual std::optional<std::vector<int>> EntitiesNear(ClientPoint /*point*/) { return std::nullopt; }
    // The positions, in drawing order, of the entities a selection rectangle with the client corners a
    // and b takes: with crossing those whose picture as drawn reaches it, else those whose whole extent
    // lies inside it; nothing from a window that does not know the pictures, and then the extents
    // decide both ways.
    virtual std::optional<std::vector<int>> EntitiesInRectangle(ClientPoint /*a*/, ClientPoint /*b*/,
                                                                bool /*crossing*/) {
        return std::nullopt;
    }
    // The popup menu of the tool and drawing-order commands, opened at point; its commands go
    // through the main window's routing like menu commands.
    virtual void OpenPopupMenu(ClientPoint point) = 0;
    // The modal grid step dialog, showing step, placed just above the pointer; the step chosen
    // with "Set", or nothing when cancelled.
    virtual std::optional<double> RunGridStepDialog(double step) = 0;
};
