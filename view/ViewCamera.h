#pragma once

#include "BoundingBox.h"
#include "PixelPoint.h"
#include "Vector3.h"

#include <string>

class EditController;

// A point in window pixels: logical pixels from the bottom left of the client area, as GL counts them.
struct WindowPoint {
    double x = 0.0;
    double y = 0.0;
};

// A GL viewport in physical pixels, origin at the bottom left, as glViewport takes it.
struct ViewViewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const ViewViewport&, const ViewViewport&) = default;
};

// The edges of an orthographic projection in level units, as gluOrtho2D takes them.
struct OrthoProjection {
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;

    friend bool operator==(const OrthoProjection&, const OrthoProjection&) = default;
};

// The one mapping between level units and the window as a frame is drawn: the projection's, under a
// model-view matrix that scales level units by zoom. Picking, the pixel layer, the batched geometry,
// the level of detail and printed pictures all read it.
struct LevelWindowMap {
    double zoom = 1.0;
    // The projection's edges, and logical window pixels per projection unit.
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;

    WindowPoint ToWindow(double x, double y) const {
        return {(zoom * x - left) * scaleX, (zoom * y - bottom) * scaleY};
    }
    Vector3 ToLevel(WindowPoint p) const {
        return {(p.x / scaleX + left) / zoom, (p.y / scaleY + bottom) / zoom, 0.0};
    }
    // Level units a logical pixel covers across and up.
    double UnitsPerPixelX() const { return 1.0 / (scaleX * zoom); }
    double UnitsPerPixelY() const { return 1.0 / (scaleY * zoom); }
    // The level area the window shows.
    BoundingBox Shown() const {
        BoundingBox area;
        area.Set(left / zoom, bottom / zoom, right / zoom, top / zoom);
        return area;
    }
    // False for a projection of no extent, which shows nothing.
    bool Shows() const { return right > left && top > bottom; }
};

// The camera and grid of one level view, without any window or GL: the visible level area, the
// projection that shows it, the conversions between client pixels and level positions, snapping,
// panning, zooming and the grid step. viewBox is in level units; the projection is viewBox scaled by
// zoom (logical pixels), under a model-view matrix that scales level units by zoom, so that line
// widths stay in pixels. The widget, the renderer and the headless renderer all take their numbers
// from here.
class ViewCamera {
public:
    // A new client size in logical pixels: SetProjection. An empty size (a minimised window)
    // changes nothing, so that conversions keep the last visible size instead of dividing by zero:
    // the keyboard can still place points in a minimised view.
    void Resize(int width, int height);
    // Stores a client area of width x height logical pixels and lays viewBox and the projection over
    // all of it at the zoom. Nothing happens for 0 x 0. The first non-empty size puts the level
    // origin width / 2 pixels from the left and height / 2 from the bottom; every later one keeps
    // the level point there, and the scale. Returns whether the projection was set.
    bool SetProjection(int width, int height);
    // What SetProjection and panning last set, for gluOrtho2D.
    const OrthoProjection& GetProjection() const { return projection; }
    // The viewport for the client area, in physical pixels: on a scaled screen a logical pixel
    // covers devicePixelRatio physical ones.
    ViewViewport GetViewport(double devicePixelRatio) const;
    // Level positions to window pixels and back, as frames are drawn.
    LevelWindowMap WindowMap() const;

    // Whether positions snap now (when snapToGrid is on): while an entity is being created, or
    // while a tool is live. Never for a null controller.
    static bool SnapRuleApplies(const EditController* controller);
    // The level position (z = 0) of a client point; snapped to the grid when snapToGrid is on and
    // snapRuleApplies.
    Vector3 ClientToLevel(ClientPoint point, bool snapRuleApplies) const;
    // False, leaving point as it was, when position lies outside viewBox (borders count as inside);
    // otherwise the client pixel that shows position, a position on a pixel's left or top edge
    // belonging to it: LevelToClient undoes ClientToLevel exactly.
    bool LevelToClient(const Vector3& position, ClientPoint& point) const;
    // LevelToClient's pixel also outside viewBox (a tool's pivot point), saturating at the ends of
    // int.
    ClientPoint LevelToClientAnywhere(const Vector3& position) const;
    // The grid point nearest to position.
    Vector3 SnapToGrid(const Vector3& position) const;
    // Where a marker for the mouse at point goes: the client point of its snapped position when
    // snapping is on and the position is in view, else point itself.
    ClientPoint SnappedClientPoint(ClientPoint point, bool snapRuleApplies) const;

    // A middle-button drag from one client point to the next: the level follows the hand, the picture
    // moving by gridStep * 0.05 pixels per pixel at any zoom. Moves viewBox and the projection with it.
    void Pan(ClientPoint from, ClientPoint to);
    // Moves the view by a number of its own widths and heights (a wheel notch is an eighth): positive
    // x to the right, positive y up.
    void PanByViewSize(double widths, double heights);

    static constexpr double kMinZoom = 1.0 / 10000.0;
    static constexpr double kMaxZoom = 256.0;
    // One wheel notch or zoom command multiplies or divides the zoom by this.
    static constexpr double kZoomStep = 1.25;
    // Logical pixels per level unit: what the picture's level of detail follows.
    double PixelsPerUnit() const { return zoom; }
    // Sets the zoom (clamped to its range) keeping the level point under the client point where it
    // is. Nothing happens before the first non-empty size.
    void ZoomAbout(double newZoom, ClientPoint point);
    // Sets the zoom (clamped), keeping the centre of viewBox.
    void ZoomAboutCentre(double newZoom);
    // Centres viewBox on a level position, the zoom kept.
    void CentreOn(const Vector3& centre);
    // Shows bounds whole, with a margin of 5% of their size on each side, centred, at the largest
    // zoom within range that fits; a single point is only centred on. False, changing nothing, for
    // bounds that are not finite or are inverted.
    bool Fit(const BoundingBox& bounds);
    // Back to a new view's first projection of the current size at zoom 1.0: the level origin in the
    // middle.
    void ResetView();
    // The zoom for the status bar as a percentage: "%.0f%%", "%.2f%%" below 10%.
    std::string ZoomText() const;
    // Shifts viewBox and the projection, as they are, by offset level units: a view centred on
    // offset instead of the origin (headless rendering), with an odd first size's extra unit kept.
    void MoveBy(const Vector3& offset);

    // -1 a finer grid, +1 a coarser one, 0 no change; see the series in the source.
    void ChangeGridStep(int direction);
    // The grid step dialog's result; false, changing nothing, unless step is finite and above 0.
    bool SetGridStep(double step);
    // The grid step for the status bar, "%.2f".
    std::string GridStepText() const;

    int clientWidth = 0;
    int clientHeight = 0;
    bool snapToGrid = true;
    double gridStep = 25.0;
    // Logical pixels per level unit, between kMinZoom and kMaxZoom.
    double zoom = 1.0;
    // The visible level area.
    BoundingBox viewBox;
    // No non-empty SetProjection has happened yet.
    bool projectionPending = true;

private:
    // viewBox of the current client size and zoom around centre, and the projection from it.
    void PlaceAround(const Vector3& centre);
    void ProjectViewBox();

    OrthoProjection projection;
};
