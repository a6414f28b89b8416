#pragma once

#include "PixelPoint.h"

struct RenderFrame;
class CdocMain;

// What a frame shows of the selection on top of the level: the outline of every selected entity,
// one pixel wide at any zoom, inverting what lies beneath so that it shows on any fill; an entity
// smaller than a pixel is that pixel, so a selection costs at most what its pixels cost. Nothing
// for a selection of one, whose markers show it as they always have. A selection of several turned
// about its centre shows that pivot as a cross.
void DrawSelectionOutlines(const RenderFrame& frame, const CdocMain& document);

// XORs the one-pixel outline of the rectangle with corners a and b (client pixels, either way
// round) into the current framebuffer; the same call again restores every pixel.
void XorRectangleOutline(const RenderFrame& frame, ClientPoint a, ClientPoint b);
