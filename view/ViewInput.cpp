#include "ViewInput.h"

#include "CdocMain.h"
#include "CommandIds.h"
#include "DocumentShell.h"
#include "EditController.h"
#include "Entity.h"
#include "LevelExtent.h"
#include "StatusText.h"
#include "Tool.h"
#include "ToolRegistry.h"
#include "ViewWindow.h"

#include <algorithm>
#include <cmath>

namespace {

int PointCount(const Entity* entity) {
    return entity ? entity->GetPointCount() : 0;
}

} // namespace

ViewInput::ViewInput(CdocMain& document_, ViewWindow& window_) : document(document_), window(window_) {}

EditController* ViewInput::Controller() const {
    return EditController::Of(document);
}

Vector3 ViewInput::ClientToLevel(ClientPoint point) const {
    return camera.ClientToLevel(point, ViewCamera::SnapRuleApplies(Controller()));
}

void ViewInput::Resize(int width, int height) {
    camera.Resize(width, height);
    ToolFollowsView();
    window.Invalidate();
}

void ViewInput::MousePress(MouseButton button, ClientPoint p, KeyFlags) {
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
        }
        return;
    }
    const Vector3 position = ClientToLevel(p);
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
        ForgetHoveredEntityIfGone();
        Entity* hovered = hoveredEntity;
        if (hovered != controller->GetCurrentEntity()) {
            controller->SelectEntity(hovered);
        }
        if (hovered != nullptr && controller->StartTool()) {
            // Snapped now that a tool is live.
            const Vector3 start = ClientToLevel(p);
            Vector3 pivot;
            hovered->GetPivot(pivot);
            controller->GetTool()->Begin(p, camera.LevelToClientAnywhere(pivot), start, &window, hovered);
        }
    }
}

void ViewInput::MouseRelease(MouseButton button, ClientPoint p, KeyFlags) {
    buttons &= static_cast<std::uint8_t>(~button);
    EditController* controller = Controller();
    if (button == ButtonMiddle) {
        window.ReleaseMouse();
    } else if (controller != nullptr && button == ButtonLeft) {
        const Vector3 position = ClientToLevel(p);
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
            controller->EndTool(false);
        }
    } else if (controller != nullptr && button == ButtonRight) {
        if (controller->GetMode() == ModeTool) {
            if (controller->GetTool() != nullptr) {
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
        camera.Pan(lastMousePoint, p);
        ToolFollowsView();
        window.Invalidate();
    }
    lastMousePoint = p;
    lastKeyFlags = keyFlags;
    document.Shell().ResetEntityList(true);
    FollowPointer(false);
}

void ViewInput::FollowPointer(bool viewMoved) {
    const ClientPoint p = lastMousePoint;
    const Vector3 position = ClientToLevel(p);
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
        } else if (!viewMoved) {
            // A new frame after the view moved carries the marker already.
            DrawMouseMarker(p);
        }
    } else if (controller->GetMode() == ModeTool) {
        if (dragged) {
            if (skipNextDrag) {
                // The pointer has not yet arrived where a reset sent it: only its own movement counts.
                skipNextDrag = viewMoved;
            } else if (Tool* tool = controller->GetTool()) {
                controller->UseCursor(0, window);
                tool->Track(p, position, lastKeyFlags);
                document.Shell().SetMessageText(tool->GetStatusText());
            }
        } else {
            Pick(*controller, p, position);
        }
    }
}

void ViewInput::ToolFollowsView() {
    if (const EditController* controller = Controller()) {
        if (Tool* tool = controller->GetTool()) {
            tool->FollowView(
                window, [this](const Vector3& position) { return camera.LevelToClientAnywhere(position); });
        }
    }
}

void ViewInput::Wheel(ClientPoint p, int deltaX, int deltaY, KeyFlags keyFlags) {
    constexpr double notch = 120.0;
    if (keyFlags & KeyControl) {
        const int delta = deltaY != 0 ? deltaY : deltaX;
        if (delta == 0) {
            return;
        }
        camera.ZoomAbout(camera.zoom * std::pow(ViewCamera::kZoomStep, delta / notch), p);
    } else {
        if (keyFlags & KeyShift) {
            deltaX = deltaX != 0 ? deltaX : deltaY;
            deltaY = 0;
        }
        if (deltaX == 0 && deltaY == 0) {
            return;
        }
        // Turning the wheel away shows what lies above; a wheel turned left shows what lies left.
        camera.PanByViewSize(-deltaX / notch / 8.0, deltaY / notch / 8.0);
    }
    lastMousePoint = p;
    // The wheel's modifiers are the ones held now; the buttons are those of the last mouse event.
    lastKeyFlags = (lastKeyFlags & ~(KeyShift | KeyControl)) | (keyFlags & (KeyShift | KeyControl));
    CameraChanged();
}

void ViewInput::Pinch(ClientPoint p, double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) {
        return;
    }
    camera.ZoomAbout(camera.zoom * factor, p);
    CameraChanged();
}

bool ViewInput::FitEntity(const Entity& entity) {
    BoundingBox box;
    if (!EntityExtent(entity, box) || !camera.Fit(box)) {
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
    if (view.left <= box.left && box.right <= view.right && view.bottom <= box.bottom &&
        box.top <= view.top) {
        return;
    }
    camera.CentreOn(box.Centre());
    CameraChanged();
}

void ViewInput::CameraChanged() {
    window.Invalidate();
    ToolFollowsView();
    window.SetPaneText(4, camera.ZoomText());
    FollowPointer(true);
}

void ViewInput::Pick(EditController& controller, ClientPoint p, const Vector3& position) {
    const int name = window.PickEntity(p);
    hoveredEntity = name >= 0 ? document.GetEntityAt(name) : nullptr;
    const bool usable =
        hoveredEntity != nullptr &&
        controller.GetTools().CanUseTool(controller.GetToolId(), hoveredEntity, p, position, camera.zoom);
    controller.UseCursor(usable ? 0 : -1, window);
    window.SetPaneText(2, hoveredEntity ? hoveredEntity->GetName() : std::string());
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
        if (const Entity* selected = Selection()) {
            FitEntity(*selected);
        }
        return true;
    default:
        return false;
    }
}

const Entity* ViewInput::Selection() const {
    const EditController* controller = Controller();
    return controller != nullptr && controller->GetMode() == ModeTool ? controller->GetCurrentEntity()
                                                                      : nullptr;
}

std::optional<CommandState> ViewInput::GetCommandState(int commandId) const {
    switch (commandId) {
    case CommandFitSelection:
        return CommandState{Selection() != nullptr, false};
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
        return std::nullopt;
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
        controller.EndTool(true);
    }
}

void ViewInput::Backspace(EditController& controller) {
    if (controller.GetMode() == ModeTool) {
        if (Tool* tool = controller.GetTool()) {
            tool->Reset();
            skipNextDrag = true;
            document.Shell().SetMessageText(tool->GetStatusText());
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
            e->SetPoint(ClientToLevel(lastMousePoint), -1);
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
            e->InsertPoint(ClientToLevel(lastMousePoint), -1);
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
    if (ForgetHoveredEntityIfGone()) {
        window.SetPaneText(2, std::string());
    }
    ShowGridStep();
    window.SetPaneText(4, camera.ZoomText());
    window.Invalidate();
}

std::optional<ClientPoint> ViewInput::FrameDrawn() {
    markerShown = false;
    const EditController* controller = Controller();
    const Entity* e = controller ? controller->GetCurrentEntity() : nullptr;
    if (e == nullptr || e->GetPointCount() != 0) {
        return std::nullopt;
    }
    const ClientPoint centre =
        camera.SnappedClientPoint(lastMousePoint, ViewCamera::SnapRuleApplies(controller));
    markerOrigin = {centre.x - kMarkerSize / 2, centre.y - kMarkerSize / 2};
    markerShown = true;
    return markerOrigin;
}

void ViewInput::DrawMouseMarker(ClientPoint point) {
    const ClientPoint centre = camera.SnappedClientPoint(point, ViewCamera::SnapRuleApplies(Controller()));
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

bool ViewInput::IsInside(ClientPoint p) const {
    return p.x >= 0 && p.y >= 0 && p.x < camera.clientWidth && p.y < camera.clientHeight;
}
