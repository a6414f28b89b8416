#pragma once

struct RenderFrame;

// Sets GL to draw in the frame's logical client pixels, y down, at pixel centres, with the viewport
// over the physical pixels: markers, outlines and guides keep their size in pixels at any zoom.
// Texturing, blending, the depth test and smoothed lines are off; the scissor is on only when
// scissored (a frame drawn in bands keeps to its band's rows). EndClientPixels puts back all of it.
void BeginClientPixels(const RenderFrame& frame, bool scissored);
// As BeginClientPixels, and XORs white into the colour (alpha stays: an XOR there would make the
// window see-through), with lines and points one logical pixel wide, so that a mark shows on any
// fill and a second one takes it away.
void BeginXorClientPixels(const RenderFrame& frame, bool scissored);
void EndClientPixels();
