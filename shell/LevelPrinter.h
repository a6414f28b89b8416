#pragma once

#include "ViewCamera.h"

#include <QImage>
#include <QString>

class CdocMain;
class QPainter;
class QPrinter;

// Printing a level: the picture its view draws, rendered offscreen by the views' own renderer and
// scaled onto the page.
namespace LevelPrinter {

// The longest side, in pixels, of a picture made for printing.
inline constexpr int kMaxPictureSide = 4096;

// The camera of a view that shows the whole level at one pixel per level unit, centred on it with
// a margin of a twentieth on each side; a view's first camera (1280 by 1024) when no entity has
// finite bounds.
ViewCamera WholeLevel(const CdocMain& document);
// The level as a view with this camera draws it, without markers, scaled by scale (at most 1): a
// picture of the camera's client size times scale. Below full size the grid is left out, since
// its lines would merge into a wash. A null image, with the reason, when OpenGL fails.
QImage Render(const CdocMain& document, const ViewCamera& camera, double scale, QString* error);
// The scale at which the camera's picture fits within kMaxPictureSide.
double PrintScale(const ViewCamera& camera);
// Draws the picture centred on the painter's page, as large as fits without distortion.
void PaintPage(QPainter& painter, const QImage& picture);
// Prints one page. False, with the reason, when the picture or the print job fails.
bool Print(QPrinter& printer, const CdocMain& document, const ViewCamera& camera, QString* error);

} // namespace LevelPrinter
