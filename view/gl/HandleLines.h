#pragma once

struct RenderFrame;
class Entity;

// XORs into the current framebuffer the line from each joint of a road (its control points 3k) to
// each of its handles (3k - 1 and 3k + 1), one pixel wide at any zoom, so that a handle shows which
// joint it belongs to on any fill. The 6 by 6 squares the control point markers cover at the ends
// of a line are left out of it, so that the markers XORed after the lines show whole over them.
// Only the lines that reach the view are drawn; with banded, only into the scissor box's rows.
void DrawHandleLines(const RenderFrame& frame, const Entity& road, bool banded);
