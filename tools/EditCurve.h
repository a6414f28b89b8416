#pragma once

#include "Reshape.h"

// Reshape made for roads: a joint moves with its handles, and a handle of a smooth joint turns the
// joint's other handle with it, so that the joint stays smooth (Alt lets it break); a corner stays a
// corner. Other kinds of entity are reshaped as Reshape does.
class EditCurve : public Reshape {
public:
    // The nearest control point, a joint winning over handles lying on it.
    void Begin(ClientPoint startPoint, ClientPoint pivotPoint, const Vector3& startPosition, ToolView* view,
               Entity* entity) override;
    void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) override;
    // The point being dragged, -1 for none.
    int PointIndex() const { return pointIndex; }
    // A road end dropped on another road's end, whose curve arrives there from (or leaves towards)
    // otherDirection: the handle beside the dropped end turns to continue that road through the end,
    // keeping its length. False, changing nothing, unless a road's end is being dragged.
    bool JoinSmoothly(const Vector3& otherDirection);

private:
    bool IsRoad() const;
};
