#pragma once

class ViewCamera;

// The grid over the camera's viewBox at its grid step, under its projection, in one batch of lines: the axes
// white, the outermost line of each of the four runs from the axes light grey, the others grey. Where lines
// would lie closer together than a pixel, one line per pixel column or row draws the same picture, so the
// work is bounded by the view's size whatever the step. Once the view is zoomed (zoom other than 1),
// lines that would lie closer than kMinGridSpacing pixels are thinned out to every GridThinning-th.
void DrawGrid(const ViewCamera& camera, float lineWidth);

inline constexpr double kMinGridSpacing = 8.0;
// The smallest k of 1, 2, 5, 10, 20, 50, 100, ... that puts lines spacing pixels apart at least
// kMinGridSpacing apart; 1 for a spacing that is not a positive finite number.
double GridThinning(double spacing);
