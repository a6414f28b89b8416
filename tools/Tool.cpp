#include "Tool.h"

Tool::~Tool() = default;

CursorShape Tool::GetCursor() const {
    return CursorShape::Arrow;
}

void Tool::Begin(ClientPoint startPoint_, ClientPoint pivotPoint_, const Vector3& startPosition_,
                 ToolView* view_, Entity* entity_) {
    if (entity_) {
        entity = entity_;
        backup = entity->CreateSame();
        backup->CopyFrom(*entity);
    }
    startPoint = startPoint_;
    pivotPoint = pivotPoint_;
    startPosition = startPosition_;
    view = view_;
}

void Tool::DrawOverlay(OverlayCanvas&) {}

void Tool::Track(ClientPoint, const Vector3& position, KeyFlags) {
    currentPosition = position;
    if (view) {
        view->Invalidate();
    }
}

void Tool::Finish() {}

void Tool::Revert() {
    if (HasEntity()) {
        // The pick index is the entity's place in its level, which the level may have changed since
        // the press; only the entity's own state goes back.
        const PickIndex place = entity->pickIndex;
        entity->CopyFrom(*backup);
        entity->pickIndex = place;
    }
}

std::vector<Tool::DragPoint> Tool::DraggedPoints() const {
    return {};
}

void Tool::Reset() {
    pinned.reset();
    Revert();
    if (HasEntity()) {
        // The status text becomes that of a movement back to the press point, which is where the
        // reset leaves the entity; the entity itself ends exactly as the press found it.
        // Without the view meanwhile: the reset draws once, below.
        ToolView* shown = view;
        view = nullptr;
        Track(startPoint, startPosition, 0);
        Revert();
        view = shown;
    }
    if (view) {
        view->SetPointerPos(view->ClientToScreen(startPoint));
        view->Invalidate();
    }
}

void Tool::FollowView(const ToolView& moved, const std::function<ClientPoint(const Vector3&)>& toClient) {
    if (&moved != view) {
        return;
    }
    startPoint = toClient(startPosition);
    if (HasEntity()) {
        pivotPoint = toClient(Centre());
    }
}

std::string Tool::GetStatusText() const {
    return statusText;
}

bool Tool::CanUseOn(const Entity&, ClientPoint, const Vector3&, double) const {
    return true;
}
