#pragma once

#include "BoundingBox.h"

#include "CommandStates.h"
#include "EntitySnap.h"
#include "KeyFlags.h"
#include "PixelPoint.h"
#include "Vector3.h"
#include "ViewCamera.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CdocMain;
class EditController;
class Entity;
class ViewWindow;

// The mouse buttons a view tells apart; each is also its bit in ViewInput::buttons.
enum MouseButton : std::uint8_t { ButtonLeft = 1, ButtonMiddle = 2, ButtonRight = 4 };

// How one level view turns mouse and keyboard input into changes of its document: placing the
// points of a new entity, finishing, cancelling and correcting it from the keyboard, selecting and
// driving the chosen tool, panning, the grid, the popup menu and the status panes. It keeps only
// the view's own bookkeeping; the level's interaction state is the document's EditController,
// looked up at every event because the document replaces it when a level is opened. The widget
// feeds it plain events and implements ViewWindow.
class ViewInput {
public:
    ViewInput(CdocMain& document, ViewWindow& window);
    ViewInput(const ViewInput&) = delete;
    ViewInput& operator=(const ViewInput&) = delete;

    // A new client size in logical pixels; the view is drawn again.
    void Resize(int width, int height);
    // Mouse events at a client point; a release is handled wherever it happens, also outside the
    // view, since the widget keeps receiving the mouse while a button is held.
    void MousePress(MouseButton button, ClientPoint point, KeyFlags keyFlags);
    void MouseRelease(MouseButton button, ClientPoint point, KeyFlags keyFlags);
    void MouseMove(ClientPoint point, KeyFlags keyFlags);
    // The second press of a double click. With Edit Curve chosen, a left one over a road puts a
    // joint at the nearest place of its centre line; any other is a press.
    void MouseDoubleClick(MouseButton button, ClientPoint point, KeyFlags keyFlags);
    // A wheel turned with the pointer at a client point, by eighths of a degree (120 a notch; a
    // touchpad sends less, in proportion): with Control it zooms about the point (vertical delta, or
    // horizontal when there is none), else it pans, Shift turning the vertical wheel horizontal.
    void Wheel(ClientPoint point, int deltaX, int deltaY, KeyFlags keyFlags);
    // A pinch: the zoom multiplied by factor about a client point.
    void Pinch(ClientPoint point, double factor);
    // The view shows one entity whole, as Fit Selection does; false when it has no extent.
    bool FitEntity(const Entity& entity);
    // The view shows the area whole, as fitting an entity does; false when it cannot.
    bool FitArea(const BoundingBox& area);
    // Centres the view on an entity that does not lie wholly in view, the zoom kept.
    void BringIntoView(const Entity& entity);
    // The view's commands: Escape, Backspace, Space, Enter, snap to grid, the three grid step
    // commands, the zoom commands and fitting. False for any other id, which the caller routes on to the
    // document and the frame.
    bool OnCommand(int commandId);
    // The road commands the popup menu offers after the tools: with Edit Curve chosen and a road
    // right-clicked, Split Road Here and Reverse Road, and over one of its inner joints Smooth Joint,
    // Make Corner and Remove Joint; else none.
    std::vector<int> PopupRoadCommands() const;
    // Enabled and checked states of the view's commands (the snap toggle is checked while
    // snapping is on); nothing for other ids.
    std::optional<CommandState> GetCommandState(int commandId) const;
    // How far an arrow key moves the selection: a grid step, ten of them (Shift), one level unit (Alt).
    enum class NudgeStep { Grid, TenGrids, Unit };
    // An arrow key pressed while the view has the keyboard: dx and dy are -1, 0 or 1, with y
    // upwards. The selection moves by one step that way; false when nothing moved.
    bool ArrowKey(int dx, int dy, NudgeStep step);
    // The view gained the keyboard focus: the panels and the command states follow its level.
    void FocusGained();
    // The document's update notification: panes 3 and 4 show this view's grid step and zoom, the
    // view redraws.
    void OnUpdate();

    // Called by the render pass after each normal frame is on the screen. The new frame replaced
    // any mouse marker drawn before; while the current entity has no control point the frame
    // carries the mouse marker, and the result is the top-left corner at which the frame must
    // XOR it (the same marker that later mouse movements erase and move).
    std::optional<ClientPoint> FrameDrawn();

    // The level position of a client point, snapped when the snapping rule applies.
    Vector3 ClientToLevel(ClientPoint point) const;
    // Where a point placed at a client point goes: while an entity is being created, with
    // View > Snap to Entities on and Alt (in keyFlags) not held, onto the target within
    // kSnapPixels of the pointer (EntitySnap), else ClientToLevel.
    Vector3 PlacingPosition(ClientPoint point, KeyFlags keyFlags);

    // The marker of the target a placing or a drag snaps to now: its client point and its label.
    struct SnapMarker {
        ClientPoint centre;
        std::string label;
    };
    std::optional<SnapMarker> SnapMarkerShown() const;
    // The document's controller, or null between closing a level's contents and the next one.
    EditController* Controller() const;

    // The width and height of a marker in logical pixels.
    static constexpr int kMarkerSize = 6;
    // How near, in pixels, a target lies to the pointer for entity snapping, two road ends for Join
    // Roads, and a road's joint or end to the pointer for the popup's joint commands, a split and a
    // double click to take that joint or end; the same at any zoom.
    static constexpr double kSnapPixels = 10.0;

    ViewCamera camera;

    // The fields below are read by the render pass and by tests and changed only by the handlers.

    // Mouse buttons held, as MouseButton bits.
    std::uint8_t buttons = 0;
    // The level position changed while a button was held.
    bool dragged = false;
    // Control points placed by clicks and drags for the entity being created.
    int placedPoints = 0;
    ClientPoint lastMousePoint;
    Vector3 lastMousePosition;
    // The selection rectangle: a left press over empty space in the tool mode starts one, shown once
    // the pointer is more than kRectangleThreshold pixels away from the press. Dragged to the right
    // it selects what lies wholly inside, to the left what it reaches; with Ctrl at the press the
    // result is added to the selection.
    struct SelectionRectangle {
        bool pressed = false;
        bool shown = false;
        bool add = false;
        // Where the press was, in level units, so that the corner stays put when the view moves.
        Vector3 start;
        ClientPoint end;
    };
    static constexpr int kRectangleThreshold = 3;
    SelectionRectangle rectangle;
    // The rectangle XOR-ed on the screen now, by its client corners.
    bool rectangleOnScreen = false;
    ClientPoint rectangleCorners[2];
    // The client corners of the rectangle as it is dragged now; nothing unless it is shown.
    std::optional<std::pair<ClientPoint, ClientPoint>> RectangleCorners() const;
    // The key flags of the last mouse event, which a drag followed after the view moved uses.
    KeyFlags lastKeyFlags = KeyNone;
    // The entity under the pointer as the latest pick found it; not owned.
    Entity* hoveredEntity = nullptr;
    // The next drag movement is ignored: it is the one caused by a reset tool moving the pointer.
    bool skipNextDrag = false;
    // The next right-button release opens no popup menu.
    bool suppressPopup = false;
    // The target the latest placing position snapped to, for the entity being created then.
    struct PlacingSnap {
        const Entity* creating = nullptr;
        Vector3 position;
        std::string label;
    };
    std::optional<PlacingSnap> placingSnap;
    // The unsnapped level position of the press that began the live tool.
    Vector3 toolPressPosition;
    // What the last right press was over, with Edit Curve chosen: the road (not owned, and only
    // compared until it is found in the level: it may have been deleted since), its position in the
    // list then, and the level position, for the popup's road commands.
    mutable Entity* popupRoad = nullptr;
    mutable int popupRoadAt = -1;
    Vector3 popupPosition;
    // A remembered mouse marker is on the screen, with its top-left corner at markerOrigin.
    bool markerShown = false;
    ClientPoint markerOrigin;

private:
    void DrawMouseMarker(ClientPoint point);
    // The client point the mouse marker for the pointer at point goes on: the placing's snap target,
    // or the grid point, or point itself.
    ClientPoint MarkerCentre(ClientPoint point) const;
    // The placing snap that holds for the entity being created now, if any.
    const PlacingSnap* CurrentPlacingSnap() const;
    // A left press in the tool mode, at p with key flags k.
    void SelectAndStartTool(EditController& controller, ClientPoint p, KeyFlags k);
    void StartRectangle(EditController& controller, ClientPoint p, bool add);
    // The rectangle follows the pointer at lastMousePoint, and the selection follows the rectangle.
    void TrackRectangle();
    // The positions of the entities the rectangle with these corners takes.
    std::vector<int> RectangleHolds(const std::pair<ClientPoint, ClientPoint>& corners);
    // Ends the rectangle, selecting what it holds unless cancelled.
    void EndRectangle(EditController& controller, bool cancel);
    // Puts the XOR-ed rectangle where RectangleCorners says, or takes it off the screen.
    void ShowRectangle();
    void Pick(EditController& controller, ClientPoint point, const Vector3& position);
    // The topmost building or tree above picked (the drawing-order position a pick found, -1 for
    // none) whose rectangle or circle holds position; else picked.
    int PickInside(int picked, ClientPoint point, const Vector3& position) const;
    void Enter(EditController& controller);
    void Escape(EditController& controller);
    void Backspace(EditController& controller);
    void Space(EditController& controller);
    void ShowGridStep();
    // After the camera moved or zoomed: the view redraws, pane 4 follows, and so does all that
    // follows the pointer (FollowPointer).
    void CameraChanged();
    // The pointer, at lastMousePoint, is over a new level position, because it moved or because the
    // view moved under it (viewMoved): pane 1, the point being placed, the live tool's drag, or
    // else the hovered entity with the cursor and pane 2, follow the position now under it.
    void FollowPointer(bool viewMoved);
    // The live tool's client anchors follow the camera.
    void ToolFollowsView();
    // True when the hovered entity was gone and has been forgotten.
    bool ForgetHoveredEntityIfGone();
    bool IsInside(ClientPoint point) const;
    // The road the popup's road commands act on, while it is in the level and Edit Curve chosen.
    Entity* PopupRoad() const;
    // What the popup's road commands can do there, worked out once for the road as it is now.
    struct PopupFacts {
        const Entity* road = nullptr;
        std::uint64_t revision = 0;
        double zoom = 0.0;
        Vector3 position;
        int joint = -1;
        bool split = false;
        // By JointEdit.
        bool edits[3] = {};
    };
    const PopupFacts* Facts() const;
    int PopupJoint() const;
    bool RoadCommand(int commandId);
    std::optional<CommandState> RoadCommandState(int commandId) const;
    // The two selected roads for Join Roads, the first selected first.
    std::optional<std::pair<Entity*, Entity*>> SelectedRoadPair() const;
    // The selected entity (the current entity while a tool is chosen), or null.
    const Entity* Selection() const;

    CdocMain& document;
    ViewWindow& window;
    mutable PopupFacts popupFacts;
};
