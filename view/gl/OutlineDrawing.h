#pragma once

#include "DrawThrottle.h"
#include "EntityGeometry.h"
#include "GeometryBatch.h"
#include "Vector3.h"

#include <cstdint>
#include <vector>

class Entity;
struct RenderFrame;

// The outline an entity is marked with: a closed loop (a building's rectangle, a polygon, a tree's
// circle, the edges of a road's strip) or a line (a sign, a road too short for a segment).
struct EntityOutline {
    std::vector<Vector3> points;
    bool closed = false;
};
EntityOutline OutlineOf(const Entity& e);

// Entity outlines drawn over a frame's picture the way the level itself is drawn: gathered into one
// batch and handed to GL in parts (see DrawThrottle), each outline only as far as it reaches the view
// and with no more points than its length has pixels; an entity whose extent lies within a pixel is a
// square as wide as the line. What it takes is bounded by the view, not by the outlines.
class OutlineDrawing {
public:
    // Draws into the current context over the frame drawn by LevelRenderer::Render, in view (the area
    // it drew: LevelRenderer::ViewOf).
    OutlineDrawing(const RenderFrame& frame, const DrawnView& view);
    OutlineDrawing(const OutlineDrawing&) = delete;
    OutlineDrawing& operator=(const OutlineDrawing&) = delete;

    // The entity's outline, width pixels wide, in colour (PackedColour's bytes).
    void Add(const Entity& entity, float width, std::uint32_t colour);
    // Draws what is gathered and restores the GL state the constructor found.
    void Finish();

private:
    // Appends the outline's segments, those shorter than a pixel joined.
    void Trace(const EntityOutline& outline, double unit, double margin);
    // Appends the segment a-b where it may reach the view.
    void Segment(const Vector3& a, const Vector3& b, double margin);
    void Flush();

    const RenderFrame& frame;
    DrawnView view;
    GeometryBatch batch;
    DrawThrottle throttle;
    EntityGeometry piece;
    bool finished = false;
};
