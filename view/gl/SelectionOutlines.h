#pragma once

#include "PixelPoint.h"

struct RenderFrame;
class CdocMain;
class DrawList;

// What a frame shows of the selection on top of the level: the outline of every selected entity,
// one pixel wide at any zoom, inverting what lies beneath so that it shows on any fill; an entity
// smaller than a pixel is that pixel, so a selection costs at most what its pixels cost. Nothing
// for a selection of one, whose markers show it as they always have. A selection of several turned
// about its centre shows that pivot as a cross. mayShow lists (by position) every entity that may
// show in the frame: the outlines go through it instead of the selection when it is the shorter.
void DrawSelectionOutlines(const RenderFrame& frame, const CdocMain& document, const DrawList& mayShow);

// XORs the one-pixel outline of the rectangle with corners a and b (client pixels, either way
// round) into the current framebuffer; the same call again restores every pixel.
void XorRectangleOutline(const RenderFrame& frame, ClientPoint a, ClientPoint b);
