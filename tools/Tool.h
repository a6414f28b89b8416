#pragma once

#include "CursorShape.h"
#include "Entity.h"
#include "KeyFlags.h"
#include "OverlayCanvas.h"
#include "StatusText.h"
#include "ToolView.h"
#include "Vector3.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Base of the interactive tools. A tool changes one entity for the length of one press: Begin keeps a
// backup copy, every Track recomputes the entity from that copy, Revert puts the copy back.
class Tool {
public:
    Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    virtual ~Tool();

    virtual CursorShape GetCursor() const;
    virtual void Begin(ClientPoint startPoint, ClientPoint pivotPoint, const Vector3& startPosition,
                       ToolView* view, Entity* entity);
    virtual void DrawOverlay(OverlayCanvas& dc);
    virtual void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags);
    virtual void Finish();
    virtual void Revert();
    virtual void Reset();
    // A view moved or zoomed. When it is the view of the drag, the press point and the pivot's point
    // become the client points that toClient now gives the press position and the pivot at the
    // press, so that the overlay and a reset's pointer warp stay on them.
    void FollowView(const ToolView& moved, const std::function<ClientPoint(const Vector3&)>& toClient);
    virtual std::string GetStatusText() const;
    // Rotate and Scale turn about centre instead of the entity's pivot (a selection's centre); set
    // before Begin, with the pivot point given to Begin at centre.
    void SetCentre(const Vector3& centre_) { centre = centre_; }
    virtual bool CanUseOn(const Entity& entity, ClientPoint point, const Vector3& position,
                          double zoom) const;

    // A point a drag moves by the pointer's displacement: a control point's index, or kPivot for the
    // pivot, and where it stood at the press (or, pinned, where it goes).
    struct DragPoint {
        int index = 0;
        Vector3 position;
    };
    static constexpr int kPivot = -2;
    // The points a drag of this tool moves by the displacement, which may snap to what lies near
    // them; none for a tool that moves no point that way.
    virtual std::vector<DragPoint> DraggedPoints() const;
    // The next movements put one of the dragged points exactly at the pinned position (a snap
    // target's own coordinates), the others moving by the displacement they are given; none
    // releases it. A reset releases it too.
    void Pin(std::optional<DragPoint> pinned_) { pinned = pinned_; }
    // The entity as it was at the press; null before Begin.
    const Entity* Backup() const { return backup.get(); }

protected:
    // True once Begin has taken an entity, so that entity and backup may be used.
    bool HasEntity() const { return entity != nullptr && backup != nullptr; }
    // What Rotate and Scale turn about: the centre set, else the entity's pivot at the press.
    Vector3 Centre() const { return centre ? *centre : backup->GetPivot(); }
    // Sets every control point of the entity to transform(the backup's point), in index order.
    template <class Transform> void RecomputePoints(Transform transform) {
        for (int i = 0; i < entity->GetPointCount() && i < backup->GetPointCount(); ++i) {
            entity->ReplacePoint(transform(backup->GetPoint(i)), i);
        }
    }

    ToolView* view = nullptr;
    ClientPoint startPoint;
    ClientPoint pivotPoint;
    Vector3 startPosition;
    Vector3 currentPosition;
    Entity* entity = nullptr;
    std::unique_ptr<Entity> backup;
    std::string statusText;
    std::optional<Vector3> centre;
    std::optional<DragPoint> pinned;
};
