#pragma once

#include "PixelPoint.h"

#include <optional>
#include <vector>

struct RenderFrame;
class CdocMain;
class DrawList;
class EntitySelection;

// What a frame shows of the selection on top of the level: the outline of every selected entity,
// one pixel wide at any zoom, inverting what lies beneath so that it shows on any fill; an entity
// smaller than a pixel is that pixel, so a selection costs at most what its pixels cost. Nothing
// for a selection of one, whose markers show it as they always have. A selection of several turned
// about its centre shows that pivot as a cross. mayShow lists (by position) every entity that may
// show in the frame: the outlines go through it instead of the selection when it is the shorter.
// Returns whether it outlined the whole selection (not only those mayShow lists).
bool DrawSelectionOutlines(const RenderFrame& frame, const CdocMain& document, const DrawList& mayShow);

// The parts of those outlines, each of which a second call XORs away again: the outlines of the
// entities at the positions, and the pivot cross at a client point.
void XorEntityOutlines(const RenderFrame& frame, const CdocMain& document, const std::vector<int>& positions);
void XorPivotCross(const RenderFrame& frame, ClientPoint c);
// The selection a frame outlines (none while fewer than two are selected) and where it shows the
// pivot cross, if it does.
const EntitySelection& OutlinedSelection(const CdocMain& document);
std::optional<ClientPoint> PivotCrossAt(const RenderFrame& frame, const CdocMain& document);

// XORs the one-pixel outline of the rectangle with corners a and b (client pixels, either way
// round) into the current framebuffer; the same call again restores every pixel.
void XorRectangleOutline(const RenderFrame& frame, ClientPoint a, ClientPoint b);
