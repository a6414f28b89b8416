#include "ViewInput.h"

#include "Building.h"
#include "CdocMain.h"
#include "CommandIds.h"
#include "DocumentShell.h"
#include "EditController.h"
#include "Entity.h"
#include "LevelExtent.h"
#include "RoadCommands.h"
#include "StatusText.h"
#include "Tool.h"
#include "ToolRegistry.h"
#include "Tree.h"
#include "ViewWindow.h"

#include <algorithm>
#include <cmath>

namespace {

// A missing entity counts as having no points, so Enter and Backspace need no separate null test.
int PointCount(const Entity* entity) {
    return entity ? entity->GetPointCount() : 0;
}

} // namespace

ViewInput::ViewInput(CdocMain& document_, ViewWindow& window_) : document(document_), window(window_) {}

EditController* ViewInput::Controller() const {
    return EditController::Of(document);
}

Vector3 ViewInput::ClientToLevel(ClientPoint point) const {
    // The snap rule is looked up at each conversion because starting or ending a tool changes the
    // answer for the same pixel.
    return camera.ClientToLevel(point, ViewCamera::SnapRuleApplies(Controller()));
}

Vector3 ViewInput::PlacingPosition(ClientPoint p, KeyFlags keyFlags) {
    EditController* controller = Controller();
    if (controller == nullptr || controller->GetMode() != ModeCreate ||
        controller->GetCurrentEntity() == nullptr) {
        return ClientToLevel(p);
    }
    placingSnap.reset();
    if (controller->SnapToEntities() && !(keyFlags & KeyAlt)) {
        // The entity being created is not in the level yet, so it never snaps to itself.
        if (const auto target =
                controller->Snap().Find(camera.ClientToLevel(p, false), kSnapPixels / camera.zoom)) {
            placingSnap = PlacingSnap{controller->GetCurrentEntity(), target->position, target->Label()};
            return target->position;
        }
    }
    return ClientToLevel(p);
}

const ViewInput::PlacingSnap* ViewInput::CurrentPlacingSnap() const {
    const EditController* controller = Controller();
    if (!placingSnap || controller == nullptr || controller->GetMode() != ModeCreate ||
        controller->GetCurrentEntity() != placingSnap->creating) {
        return nullptr;
    }
    return &*placingSnap;
}

std::optional<ViewInput::SnapMarker> ViewInput::SnapMarkerShown() const {
    const EditController* controller = Controller();
    std::optional<SnapMarker> marker;
    Vector3 position;
    if (const PlacingSnap* placing = CurrentPlacingSnap()) {
        position = placing->position;
        marker = SnapMarker{{}, placing->label};
    } else if (const SnapTarget* target = controller ? controller->ToolSnap() : nullptr) {
        position = target->position;
        marker = SnapMarker{{}, target->Label()};
    }
    if (marker && !camera.LevelToClient(position, marker->centre)) {
        return std::nullopt;
    }
    return marker;
}

ClientPoint ViewInput::MarkerCentre(ClientPoint point) const {
    ClientPoint centre;
    if (const PlacingSnap* placing = CurrentPlacingSnap();
        placing && camera.LevelToClient(placing->position, centre)) {
        return centre;
    }
    return camera.SnappedClientPoint(point, ViewCamera::SnapRuleApplies(Controller()));
}

void ViewInput::Resize(int width, int height) {
    camera.Resize(width, height);
    ToolFollowsView();
    window.Invalidate();
}

void ViewInput::MousePress(MouseButton button, ClientPoint p, KeyFlags keyFlags) {
    if (buttons == 0) {
        dragged = false;
    }
    buttons |= button;
    EditController* controller = Controller();
    if (button == ButtonMiddle) {
        window.CaptureMouse();
        lastMousePoint = p;
        return;
    }
    if (controller == nullptr) {
        return;
    }
    if (button == ButtonRight) {
        if (controller->GetMode() == ModeCreate) {
            Enter(*controller);
            suppressPopup = true;
        } else if (controller->GetMode() == ModeTool && controller->GetTool() == nullptr &&
                   !rectangle.pressed) {
            // The popup acts on what was right-clicked: an entity that is not selected becomes the
            // selection; over a selected one or over nothing the selection stays.
            Pick(*controller, p, ClientToLevel(p));
            if (hoveredEntity != nullptr && !controller->IsSelected(hoveredEntity)) {
                controller->SelectEntity(hoveredEntity);
            }
            popupRoad = controller->GetToolId() == CommandEditCurve && IsRoad(hoveredEntity) ? hoveredEntity
                                                                                             : nullptr;
            popupRoadAt = document.PositionOf(popupRoad);
            popupPosition = camera.ClientToLevel(p, false);
        }
        return;
    }
    const Vector3 position = PlacingPosition(p, keyFlags);
    if (controller->GetMode() == ModeCreate) {
        Entity* e = controller->GetCurrentEntity();
        if (e != nullptr && e->GetPointCount() != e->GetMaxPoints()) {
            e->InsertPoint(position, -1);
        }
        ++placedPoints;
        // The first point placed starts a placing, during which Undo and Redo wait.
        controller->RefreshCommandStates();
        window.Invalidate();
    } else if (controller->GetMode() == ModeTool) {
        SelectAndStartTool(*controller, p, keyFlags);
    }
}

void ViewInput::SelectAndStartTool(EditController& controller, ClientPoint p, KeyFlags keyFlags) {
    ForgetHoveredEntityIfGone();
    Entity* hovered = hoveredEntity;
    if (keyFlags & KeyControl) {
        // Ctrl adds to the selection or takes out of it, and starts no tool.
        if (hovered != nullptr) {
            controller.ToggleEntity(hovered);
        } else {
            StartRectangle(controller, p, true);
        }
        return;
    }
    if (hovered == nullptr) {
        // A press over empty space clears the selection; a drag from there selects anew.
        if (controller.GetCurrentEntity() != nullptr) {
            controller.SelectEntity(nullptr);
        }
        StartRectangle(controller, p, false);
        return;
    }
    if (controller.SelectionCount() > 1 && controller.IsSelected(hovered)) {
        controller.MakeCurrent(hovered);
    } else if (hovered != controller.GetCurrentEntity()) {
        controller.SelectEntity(hovered);
    }
    if (controller.StartTool()) {
        // Snapped now that a tool is live.
        const Vector3 start = ClientToLevel(p);
        toolPressPosition = camera.ClientToLevel(p, false);
        controller.BeginTool(p, camera.LevelToClientAnywhere(controller.ToolCentre(*hovered)), start, window,
                             *hovered);
    }
}

void ViewInput::StartRectangle(EditController& controller, ClientPoint p, bool add) {
    controller.BeginRectangle(add);
    rectangle = SelectionRectangle{};
    rectangle.pressed = true;
    rectangle.add = add;
    rectangle.start = camera.ClientToLevel(p, false);
    rectangle.end = p;
}

void ViewInput::TrackRectangle() {
    rectangle.end = lastMousePoint;
    const ClientPoint start = camera.LevelToClientAnywhere(rectangle.start);
    if (std::abs(rectangle.end.x - start.x) > kRectangleThreshold ||
        std::abs(rectangle.end.y - start.y) > kRectangleThreshold) {
        rectangle.shown = true;
    }
    ShowRectangle();
    EditController* controller = Controller();
    if (const auto corners = RectangleCorners(); corners && controller != nullptr) {
        controller->UpdateRectangle(RectangleHolds(*corners));
    }
}

std::vector<int> ViewInput::RectangleHolds(const std::pair<ClientPoint, ClientPoint>& corners) {
    // Dragged to the left, it takes whatever it reaches.
    const bool crossing = corners.second.x < corners.first.x;
    if (std::optional<std::vector<int>> found =
            window.EntitiesInRectangle(corners.first, corners.second, crossing)) {
        return std::move(*found);
    }
    const Vector3 end = camera.ClientToLevel(rectangle.end, false);
    BoundingBox box;
    box.Set(std::min(rectangle.start.x, end.x), std::min(rectangle.start.y, end.y),
            std::max(rectangle.start.x, end.x), std::max(rectangle.start.y, end.y));
    std::vector<int> positions;
    for (const Entity* entity : EntitiesInBox(document, box, crossing)) {
        positions.push_back(document.PositionOf(entity));
    }
    return positions;
}

std::optional<std::pair<ClientPoint, ClientPoint>> ViewInput::RectangleCorners() const {
    if (!rectangle.pressed || !rectangle.shown) {
        return std::nullopt;
    }
    return std::make_pair(camera.LevelToClientAnywhere(rectangle.start), rectangle.end);
}

void ViewInput::ShowRectangle() {
    const auto corners = RectangleCorners();
    if (rectangleOnScreen &&
        (!corners || corners->first != rectangleCorners[0] || corners->second != rectangleCorners[1])) {
        window.XorRectangle(rectangleCorners[0], rectangleCorners[1]);
        rectangleOnScreen = false;
    }
    if (corners && !rectangleOnScreen) {
        rectangleCorners[0] = corners->first;
        rectangleCorners[1] = corners->second;
        window.XorRectangle(rectangleCorners[0], rectangleCorners[1]);
        rectangleOnScreen = true;
    }
}

void ViewInput::EndRectangle(EditController& controller, bool cancel) {
    // The selection followed the rectangle as it was dragged; the release point has the last word.
    const auto corners = RectangleCorners();
    if (!cancel && corners) {
        controller.UpdateRectangle(RectangleHolds(*corners));
    }
    rectangle = SelectionRectangle{};
    ShowRectangle();
    controller.EndRectangle(cancel);
}

void ViewInput::MouseDoubleClick(MouseButton button, ClientPoint p, KeyFlags keyFlags) {
    EditController* controller = Controller();
    if (button == ButtonLeft && buttons == 0 && controller != nullptr && controller->GetMode() == ModeTool &&
        controller->GetToolId() == CommandEditCurve && controller->GetTool() == nullptr &&
        !(keyFlags & KeyControl)) {
        ForgetHoveredEntityIfGone();
        if (IsRoad(hoveredEntity) && InsertJointAt(document, *hoveredEntity, camera.ClientToLevel(p, false),
                                                   kSnapPixels / camera.zoom)) {
            // The release that follows belongs to this click and starts nothing.
            buttons |= button;
            dragged = false;
            document.RefreshAll();
            document.Shell().SetMessageText("Joint inserted");
            return;
        }
    }
    MousePress(button, p, keyFlags);
}

void ViewInput::MouseRelease(MouseButton button, ClientPoint p, KeyFlags keyFlags) {
    buttons &= static_cast<std::uint8_t>(~button);
    EditController* controller = Controller();
    if (button == ButtonMiddle) {
        window.ReleaseMouse();
    } else if (controller != nullptr && button == ButtonLeft) {
        const Vector3 position = PlacingPosition(p, keyFlags);
        if (controller->GetMode() == ModeCreate) {
            Entity* e = controller->GetCurrentEntity();
            if (dragged) {
                ++placedPoints;
            }
            if (e != nullptr && e->HasValidPointCount() && e->GetMaxPoints() != -1 &&
                placedPoints >= e->GetMaxPoints()) {
                controller->EndCreate(false);
                placedPoints = 0;
            } else if (e != nullptr && dragged) {
                // The release point of a drag is a placed point.
                e->InsertPoint(position, -1);
            }
        } else if (controller->GetMode() == ModeTool) {
            if (rectangle.pressed) {
                rectangle.end = p;
                EndRectangle(*controller, false);
            } else {
                controller->DropTool(keyFlags);
            }
        }
    } else if (controller != nullptr && button == ButtonRight) {
        if (controller->GetMode() == ModeTool) {
            if (rectangle.pressed) {
                // A right click during the drag cancels the rectangle, as Escape does.
                EndRectangle(*controller, true);
            } else if (controller->GetTool() != nullptr) {
                controller->EndTool(true);
            } else if (!suppressPopup && IsInside(p)) {
                // A right click that ends outside the view was not meant for its menu.
                window.OpenPopupMenu(p);
            }
        }
        suppressPopup = false;
    }
    if (buttons == 0) {
        dragged = false;
    }
}

void ViewInput::MouseMove(ClientPoint p, KeyFlags keyFlags) {
    if (buttons & ButtonMiddle) {
        // Pan needs the previous point, so lastMousePoint is updated only afterwards.
        camera.Pan(lastMousePoint, p);
        ToolFollowsView();
        window.Invalidate();
    }
    lastMousePoint = p;
    // Kept for calls to FollowPointer that come from a camera change and bring no modifiers of
    // their own.
    lastKeyFlags = keyFlags;
    document.Shell().ResetEntityList(true);
    FollowPointer(false);
}

void ViewInput::FollowPointer(bool viewMoved) {
    const ClientPoint p = lastMousePoint;
    const std::optional<PlacingSnap> snapBefore = placingSnap;
    const Vector3 position = PlacingPosition(p, lastKeyFlags);
    if (buttons != 0 && position != lastMousePosition) {
        dragged = true;
    }
    lastMousePosition = position;
    window.SetPaneText(1, FormatStatus("%.3f,%.3f", {position.x, position.y}));

    EditController* controller = Controller();
    if (controller == nullptr) {
        return;
    }
    if (controller->GetMode() == ModeCreate) {
        Entity* e = controller->GetCurrentEntity();
        if (e == nullptr) {
            return;
        }
        if (e->GetPointCount() >= 1) {
            if (e->GetPointCount() == 1 && e->GetMinPoints() > 1) {
                e->InsertPoint(position, -1);
            }
            // The last point of an entity under construction follows the pointer.
            if (e->GetPointCount() > 1 || (e->GetMaxPoints() == 1 && (buttons & ButtonLeft))) {
                e->SetPoint(position, -1);
            }
            window.Invalidate();
        } else if (snapBefore.has_value() || placingSnap.has_value()) {
            // The snap marker and its label come with a new frame, which carries the mouse marker.
            window.Invalidate();
        } else if (!viewMoved) {
            // A new frame after the view moved carries the marker already.
            DrawMouseMarker(p);
        }
    } else if (controller->GetMode() == ModeTool) {
        if (rectangle.pressed) {
            TrackRectangle();
        } else if (dragged) {
            if (skipNextDrag) {
                // The pointer has not yet arrived where a reset sent it: only its own movement counts.
                skipNextDrag = viewMoved;
            } else if (controller->GetTool() != nullptr) {
                controller->UseCursor(0, window);
                std::optional<EditController::DragSnapping> snapping;
                if (controller->SnapToEntities()) {
                    snapping = EditController::DragSnapping{
                        camera.ClientToLevel(p, false) - toolPressPosition, kSnapPixels / camera.zoom};
                }
                document.Shell().SetMessageText(controller->TrackTool(p, position, lastKeyFlags, snapping));
                if (const SnapTarget* target = controller->ToolSnap()) {
                    window.SetPaneText(1,
                                       FormatStatus("%.3f,%.3f", {target->position.x, target->position.y}));
                }
            }
        } else {
            Pick(*controller, p, position);
        }
    }
}

void ViewInput::ToolFollowsView() {
    if (const EditController* controller = Controller()) {
        if (Tool* tool = controller->GetTool()) {
            // Client points that the tool took under the old view no longer match the picture, so
            // it is given the current conversion, which also works for positions outside the view.
            tool->FollowView(
                window, [this](const Vector3& position) { return camera.LevelToClientAnywhere(position); });
        }
    }
}

void ViewInput::Wheel(ClientPoint p, int deltaX, int deltaY, KeyFlags keyFlags) {
    constexpr double notch = 120.0;
    if (keyFlags & KeyControl) {
        // With Control held, a purely horizontal wheel zooms too; vertical movement takes
        // precedence.
        const int delta = deltaY != 0 ? deltaY : deltaX;
        if (delta == 0) {
            return;
        }
        // The exponent makes partial notches add up: two notches (240) give 1.25 squared, about
        // 1.56, the same as four events of 60.
        camera.ZoomAbout(camera.zoom * std::pow(ViewCamera::kZoomStep, delta / notch), p);
    } else {
        if (keyFlags & KeyShift) {
            // Shift turns a vertical wheel into horizontal movement, unless the device already
            // reports a horizontal one.
            deltaX = deltaX != 0 ? deltaX : deltaY;
            deltaY = 0;
        }
        if (deltaX == 0 && deltaY == 0) {
            return;
        }
        // Turning the wheel away shows what lies above; a wheel turned left shows what lies left.
        camera.PanByViewSize(-deltaX / notch / 8.0, deltaY / notch / 8.0);
    }
    // Must be set before CameraChanged, whose FollowPointer call reads the point.
    lastMousePoint = p;
    // The wheel's modifiers are the ones held now; the buttons are those of the last mouse event.
    lastKeyFlags = (lastKeyFlags & ~(KeyShift | KeyControl)) | (keyFlags & (KeyShift | KeyControl));
    CameraChanged();
}

void ViewInput::Pinch(ClientPoint p, double factor) {
    // Also rejects NaN, which fails the comparison with 0.
    if (!(factor > 0) || !std::isfinite(factor)) {
        return;
    }
    camera.ZoomAbout(camera.zoom * factor, p);
    CameraChanged();
}

bool ViewInput::FitEntity(const Entity& entity) {
    BoundingBox box;
    // The camera is touched only after the entity has yielded a finite extent.
    if (!EntityExtent(entity, box) || !camera.Fit(box)) {
        return false;
    }
    CameraChanged();
    return true;
}

bool ViewInput::FitArea(const BoundingBox& area) {
    if (!camera.Fit(area)) {
        return false;
    }
    CameraChanged();
    return true;
}

void ViewInput::BringIntoView(const Entity& entity) {
    BoundingBox box;
    if (!EntityExtent(entity, box)) {
        return;
    }
    const BoundingBox& view = camera.viewBox;
    // An entity already wholly in view leaves the camera alone. One larger than the view can never
    // pass this test, so it is centred at the current zoom.
    if (view.left <= box.left && box.right <= view.right && view.bottom <= box.bottom &&
        box.top <= view.top) {
        return;
    }
    camera.CentreOn(box.Centre());
    CameraChanged();
}

void ViewInput::CameraChanged() {
    window.Invalidate();
    // The live tool learns the new view before FollowPointer may ask it to track the pointer in
    // that view.
    ToolFollowsView();
    window.SetPaneText(4, camera.ZoomText());
    // The pointer has not moved, but the level position under it may have, so the coordinates,
    // hovered entity and floating point are worked out again.
    FollowPointer(true);
}

void ViewInput::Pick(EditController& controller, ClientPoint p, const Vector3& position) {
    int name = window.PickEntity(p);
    // Not over the current entity: its discs lie on top of everything.
    if (controller.PickInside() &&
        (name < 0 || document.GetEntityAt(name) != controller.GetCurrentEntity())) {
        name = PickInside(name, p, position);
    }
    hoveredEntity = name >= 0 ? document.GetEntityAt(name) : nullptr;
    const bool usable =
        hoveredEntity != nullptr &&
        controller.GetTools().CanUseTool(controller.GetToolId(), hoveredEntity, p, position, camera.zoom);
    controller.UseCursor(usable ? 0 : -1, window);
    std::string text = hoveredEntity ? hoveredEntity->GetName() : std::string();
    if (hoveredEntity && OutsideDrawableRange(*hoveredEntity)) {
        // Drawn only as a marker at the view's edge: say why it looks nothing like itself.
        text += ": outside the drawable range";
    }
    window.SetPaneText(2, text);
}

bool ViewInput::OnCommand(int commandId) {
    EditController* controller = Controller();
    switch (commandId) {
    case CommandEscape:
        if (controller != nullptr) {
            Escape(*controller);
        }
        return true;
    case CommandBackspace:
        if (controller != nullptr) {
            Backspace(*controller);
        }
        return true;
    case CommandSpace:
        if (controller != nullptr) {
            Space(*controller);
        }
        return true;
    case CommandEnter:
        if (controller != nullptr) {
            Enter(*controller);
        }
        return true;
    case CommandSnapToGrid:
        // Nothing is redrawn: the next conversion uses the new setting.
        camera.snapToGrid = !camera.snapToGrid;
        return true;
    case CommandIncreaseGrid:
    case CommandDecreaseGrid:
        camera.ChangeGridStep(commandId == CommandIncreaseGrid ? -1 : +1);
        window.Invalidate();
        ShowGridStep();
        return true;
    case CommandSpecifyGrid:
        if (const std::optional<double> step = window.RunGridStepDialog(camera.gridStep)) {
            if (camera.SetGridStep(*step)) {
                ShowGridStep();
                window.Invalidate();
            }
        }
        return true;
    case CommandZoomIn:
    case CommandZoomOut:
    case CommandActualSize:
        camera.ZoomAboutCentre(commandId == CommandZoomIn    ? camera.zoom * ViewCamera::kZoomStep
                               : commandId == CommandZoomOut ? camera.zoom / ViewCamera::kZoomStep
                                                             : 1.0);
        CameraChanged();
        return true;
    case CommandFitLevel: {
        BoundingBox box;
        if (LevelExtent(document, box)) {
            camera.Fit(box);
        } else {
            camera.ResetView();
        }
        CameraChanged();
        return true;
    }
    case CommandFitSelection:
        if (controller != nullptr && controller->SelectionCount() > 1) {
            BoundingBox box;
            if (SelectionExtent(document, controller->Selection(), box) && camera.Fit(box)) {
                CameraChanged();
            }
        } else if (const Entity* selected = Selection()) {
            FitEntity(*selected);
        }
        return true;
    case CommandSelectAll:
        if (controller != nullptr && controller->GetMode() != ModeCreate &&
            controller->GetTool() == nullptr) {
            controller->SelectAll();
        }
        return true;
    case CommandSelectNone:
        if (controller != nullptr && controller->GetTool() == nullptr) {
            controller->SelectNone();
        }
        return true;
    case CommandDuplicate:
        // One grid step right and down.
        if (controller != nullptr) {
            controller->Duplicate({camera.gridStep, -camera.gridStep, 0.0});
        }
        return true;
    default:
        return RoadCommand(commandId);
    }
}

Entity* ViewInput::PopupRoad() const {
    const EditController* controller = Controller();
    if (controller == nullptr || controller->GetMode() != ModeTool || controller->GetTool() != nullptr ||
        controller->GetToolId() != CommandEditCurve || popupRoad == nullptr) {
        return nullptr;
    }
    if (document.GetEntityAt(popupRoadAt) != popupRoad) {
        const auto& entities = document.Entities();
        const auto found = std::find_if(entities.begin(), entities.end(),
                                        [this](const auto& e) { return e.get() == popupRoad; });
        if (found == entities.end()) {
            popupRoad = nullptr;
            return nullptr;
        }
        popupRoadAt = static_cast<int>(found - entities.begin());
    }
    return popupRoad;
}

const ViewInput::PopupFacts* ViewInput::Facts() const {
    const Entity* road = PopupRoad();
    if (road == nullptr) {
        return nullptr;
    }
    PopupFacts& f = popupFacts;
    if (f.road != road || f.revision != road->Revision() || f.zoom != camera.zoom ||
        f.position != popupPosition) {
        f = PopupFacts{road, road->Revision(), camera.zoom, popupPosition};
        f.joint = JointNear(*road, popupPosition, kSnapPixels / camera.zoom);
        f.split = CanSplitRoadAt(*road, popupPosition, kSnapPixels / camera.zoom);
        for (const JointEdit edit : {JointEdit::Smooth, JointEdit::Corner, JointEdit::Remove}) {
            f.edits[static_cast<int>(edit)] = CanEditJoint(*road, f.joint, edit);
        }
    }
    return &f;
}

int ViewInput::PopupJoint() const {
    const PopupFacts* facts = Facts();
    return facts != nullptr ? facts->joint : -1;
}

std::vector<int> ViewInput::PopupRoadCommands() const {
    if (PopupRoad() == nullptr) {
        return {};
    }
    std::vector<int> commands = {CommandSplitRoadHere, CommandReverseRoad};
    if (PopupJoint() >= 0) {
        commands.insert(commands.end(), {CommandSmoothJoint, CommandMakeCorner, CommandRemoveJoint});
    }
    return commands;
}

std::optional<std::pair<Entity*, Entity*>> ViewInput::SelectedRoadPair() const {
    const EditController* controller = Controller();
    if (controller == nullptr || controller->GetMode() != ModeTool || controller->GetTool() != nullptr ||
        controller->SelectionCount() != 2) {
        return std::nullopt;
    }
    const std::vector<Entity*> selected = controller->SelectedEntities();
    Entity* second = controller->GetCurrentEntity();
    Entity* first = selected[0] == second ? selected[1] : selected[0];
    if (!IsRoad(first) || !IsRoad(second)) {
        return std::nullopt;
    }
    return std::make_pair(first, second);
}

namespace {

std::optional<JointEdit> JointEditOf(int commandId) {
    switch (commandId) {
    case CommandSmoothJoint:
        return JointEdit::Smooth;
    case CommandMakeCorner:
        return JointEdit::Corner;
    case CommandRemoveJoint:
        return JointEdit::Remove;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<CommandState> ViewInput::RoadCommandState(int commandId) const {
    if (commandId == CommandJoinRoads) {
        const auto pair = SelectedRoadPair();
        return CommandState{pair && RoadsJoin(*pair->first, *pair->second, kSnapPixels / camera.zoom), false};
    }
    const PopupFacts* facts = Facts();
    if (commandId == CommandSplitRoadHere) {
        return CommandState{facts != nullptr && facts->split, false};
    }
    if (commandId == CommandReverseRoad) {
        return CommandState{facts != nullptr, false};
    }
    if (const std::optional<JointEdit> edit = JointEditOf(commandId)) {
        return CommandState{facts != nullptr && facts->edits[static_cast<int>(*edit)], false};
    }
    return std::nullopt;
}

bool ViewInput::RoadCommand(int commandId) {
    const std::optional<CommandState> state = RoadCommandState(commandId);
    if (!state) {
        return false;
    }
    if (!state->enabled) {
        return true;
    }
    EditController& controller = *Controller();
    if (commandId == CommandJoinRoads) {
        const auto pair = SelectedRoadPair();
        if (JoinRoads(document, *pair->first, *pair->second, kSnapPixels / camera.zoom)) {
            controller.SelectEntity(pair->first);
        }
    } else if (commandId == CommandSplitRoadHere) {
        SplitRoadAt(document, *popupRoad, popupPosition, kSnapPixels / camera.zoom);
    } else if (commandId == CommandReverseRoad) {
        ReverseRoad(document, *popupRoad);
    } else if (const std::optional<JointEdit> edit = JointEditOf(commandId)) {
        EditJoint(document, *popupRoad, PopupJoint(), *edit);
    }
    document.RefreshAll();
    controller.RefreshCommandStates();
    return true;
}

const Entity* ViewInput::Selection() const {
    const EditController* controller = Controller();
    // In ModeCreate the current entity is still under construction and does not count as a
    // selection.
    return controller != nullptr && controller->GetMode() == ModeTool ? controller->GetCurrentEntity()
                                                                      : nullptr;
}

std::optional<CommandState> ViewInput::GetCommandState(int commandId) const {
    switch (commandId) {
    case CommandFitSelection:
        return CommandState{Selection() != nullptr, false};
    case CommandSelectAll: {
        const EditController* controller = Controller();
        return CommandState{controller != nullptr && controller->GetTool() == nullptr &&
                                controller->GetMode() != ModeCreate && document.GetEntityCount() > 0,
                            false};
    }
    case CommandDuplicate:
    case CommandSelectNone: {
        const EditController* controller = Controller();
        return CommandState{
            controller != nullptr && controller->GetTool() == nullptr && controller->HasSelection(), false};
    }
    case CommandZoomIn:
    case CommandZoomOut:
    case CommandActualSize:
    case CommandFitLevel:
    case CommandSnapToGrid:
        return CommandState{true, camera.snapToGrid};
    case CommandEscape:
    case CommandBackspace:
    case CommandSpace:
    case CommandEnter:
    case CommandIncreaseGrid:
    case CommandDecreaseGrid:
    case CommandSpecifyGrid:
        return CommandState{true, false};
    default:
        return RoadCommandState(commandId);
    }
}

void ViewInput::Enter(EditController& controller) {
    if (controller.GetMode() == ModeTool) {
        controller.EndTool(false);
        return;
    }
    if (controller.GetMode() != ModeCreate) {
        return;
    }
    Entity* e = controller.GetCurrentEntity();
    if (PointCount(e) <= 1) {
        // An entity with one point or none is discarded.
        controller.EndCreate(true);
        placedPoints = 0;
    } else {
        Vector3 floating;
        e->RemovePoint(-1, &floating);
        --placedPoints;
        if (e->HasValidPointCount()) {
            controller.EndCreate(false);
            placedPoints = 0;
        } else if (e->GetPointCount() > 1) {
            e->InsertPoint(floating, -1);
            ++placedPoints;
        } else {
            e->ClearPoints();
            placedPoints = 0;
            controller.RefreshCommandStates();
        }
    }
    window.Invalidate();
}

void ViewInput::Escape(EditController& controller) {
    if (controller.GetMode() == ModeCreate) {
        controller.EndCreate(true);
        placedPoints = 0;
        window.Invalidate();
    } else if (controller.GetMode() == ModeTool) {
        if (rectangle.pressed) {
            EndRectangle(controller, true);
        } else {
            controller.EndTool(true);
        }
    }
}

void ViewInput::Backspace(EditController& controller) {
    if (controller.GetMode() == ModeTool) {
        if (controller.GetTool() != nullptr) {
            controller.ResetTool();
            skipNextDrag = true;
            document.Shell().SetMessageText(controller.ToolStatusText());
        }
        return;
    }
    if (controller.GetMode() != ModeCreate) {
        return;
    }
    Entity* e = controller.GetCurrentEntity();
    if (PointCount(e) >= 1) {
        e->RemovePoint(-1, nullptr);
        --placedPoints;
        if (e->GetPointCount() > 1) {
            // The new last point becomes the floating one.
            e->SetPoint(PlacingPosition(lastMousePoint, lastKeyFlags), -1);
        } else {
            e->ClearPoints();
            placedPoints = 0;
            controller.RefreshCommandStates();
        }
    }
    window.Invalidate();
}

void ViewInput::Space(EditController& controller) {
    if (controller.GetMode() == ModeCreate) {
        if (Entity* e = controller.GetCurrentEntity()) {
            e->InsertPoint(PlacingPosition(lastMousePoint, lastKeyFlags), -1);
            ++placedPoints;
            controller.RefreshCommandStates();
            window.Invalidate();
        }
    } else if (controller.GetMode() == ModeTool) {
        controller.EndTool(false);
    }
}

bool ViewInput::ArrowKey(int dx, int dy, NudgeStep step) {
    EditController* controller = Controller();
    if (controller == nullptr) {
        return false;
    }
    double distance = 1.0;
    if (step == NudgeStep::Grid) {
        // Read at each key press, so a changed grid takes effect at once: a step of 25 nudges by
        // 25, or by 250 for TenGrids.
        distance = camera.gridStep;
    } else if (step == NudgeStep::TenGrids) {
        distance = 10.0 * camera.gridStep;
    }
    return controller->Nudge(dx * distance, dy * distance);
}

void ViewInput::FocusGained() {
    document.RefreshAll();
    document.RefreshCommandStates();
}

void ViewInput::OnUpdate() {
    // The name pane is cleared only if the hovered entity has just vanished; otherwise its text
    // still holds.
    if (ForgetHoveredEntityIfGone()) {
        window.SetPaneText(2, std::string());
    }
    ShowGridStep();
    window.SetPaneText(4, camera.ZoomText());
    window.Invalidate();
}

std::optional<ClientPoint> ViewInput::FrameDrawn() {
    markerShown = false;
    // The new frame replaced the rectangle too; it goes back on top.
    rectangleOnScreen = false;
    ShowRectangle();
    const EditController* controller = Controller();
    const Entity* e = controller ? controller->GetCurrentEntity() : nullptr;
    if (e == nullptr || e->GetPointCount() != 0) {
        return std::nullopt;
    }
    const ClientPoint centre = MarkerCentre(lastMousePoint);
    markerOrigin = {centre.x - kMarkerSize / 2, centre.y - kMarkerSize / 2};
    markerShown = true;
    return markerOrigin;
}

void ViewInput::DrawMouseMarker(ClientPoint point) {
    const ClientPoint centre = MarkerCentre(point);
    if (markerShown) {
        window.XorMouseMarker(markerOrigin);
    }
    markerOrigin = {centre.x - kMarkerSize / 2, centre.y - kMarkerSize / 2};
    window.XorMouseMarker(markerOrigin);
    markerShown = true;
}

void ViewInput::ShowGridStep() {
    window.SetPaneText(3, camera.GridStepText());
}

bool ViewInput::ForgetHoveredEntityIfGone() {
    // The pointer is only compared, never followed: the entity may have been deleted.
    const auto& entities = document.Entities();
    if (hoveredEntity != nullptr && std::none_of(entities.begin(), entities.end(), [this](const auto& e) {
            return e.get() == hoveredEntity;
        })) {
        hoveredEntity = nullptr;
        return true;
    }
    return false;
}

int ViewInput::PickInside(int picked, ClientPoint point, const Vector3& position) const {
    const int above = picked < 0 ? document.GetEntityCount() : picked;
    const auto holds = [&](int i) {
        const Entity& entity = *document.GetEntityAt(i);
        const EntityClass* kind = &entity.GetClass();
        if (kind == &Building::Class) {
            BoundingBox box;
            return entity.GetBounds(box) && box.Contains(position);
        }
        if (kind == &Tree::Class && entity.GetPointCount() >= 2) {
            const Vector3 centre = entity.GetPoint(0);
            return (position - centre).Length() <= (entity.GetPoint(1) - centre).Length();
        }
        return false;
    };
    // Only the entities drawn near the point can hold it.
    if (const std::optional<std::vector<int>> near = window.EntitiesNear(point)) {
        for (const int i : *near) {
            if (i >= above) {
                break;
            }
            if (holds(i)) {
                return i;
            }
        }
        return picked;
    }
    for (int i = 0; i < above; ++i) {
        if (holds(i)) {
            return i;
        }
    }
    return picked;
}

bool ViewInput::IsInside(ClientPoint p) const {
    // The right and bottom limits are exclusive: a width of 800 accepts x from 0 to 799.
    return p.x >= 0 && p.y >= 0 && p.x < camera.clientWidth && p.y < camera.clientHeight;
}
