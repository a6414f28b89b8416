#pragma once

#include "Tool.h"

// Scales an entity's control points about its pivot by the ratio of the mouse's distance from the pivot
// now to that at the press. With Shift held, x and y are scaled separately by the ratios of the offsets.
class Scale : public Tool {
public:
    // The factors in x and y for the mouse at offset from the centre, having been pressed at
    // startOffset from it: the ratio of the distances, or with unlocked the ratios in each axis.
    struct Factors {
        double sx;
        double sy;
    };
    static Factors FactorsFor(const Vector3& startOffset, const Vector3& offset, bool unlocked);

    CursorShape GetCursor() const override;
    void Begin(ClientPoint startPoint, ClientPoint pivotPoint, const Vector3& startPosition, ToolView* view,
               Entity* entity) override;
    void Track(ClientPoint point, const Vector3& position, KeyFlags keyFlags) override;

protected:
    // The press position relative to the pivot.
    Vector3 startOffset;
};
