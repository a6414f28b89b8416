#pragma once

class ViewCamera;

// The grid over the camera's viewBox at its grid step, under its projection, in one batch of lines: the axes
// white, the outermost line of each of the four runs from the axes light grey, the others grey. Where lines
// would lie closer together than a pixel, one line per pixel column or row draws the same picture, so the
// work is bounded by the view's size whatever the step.
void DrawGrid(const ViewCamera& camera, float lineWidth);
