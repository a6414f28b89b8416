#pragma once

#include <QImage>
#include <QString>

class CdocMain;
class QPainter;
class QPrinter;

// The part of the level plane a picture shows, in level units (y up).
struct LevelArea {
    double left = -640;
    double right = 640;
    double bottom = -512;
    double top = 512;

    double Width() const { return right - left; }
    double Height() const { return top - bottom; }
};

// Printing a level: the picture its view draws, rendered offscreen with OpenGL, scaled onto the page.
namespace LevelPrinter {

// The bounds of every entity with a margin of a twentieth on each side; the default area of a
// view when no entity has bounds.
LevelArea WholeLevel(const CdocMain& document);
// The level as a view showing area draws it, one pixel per level unit at most: larger areas are
// scaled down so that the picture stays within maxSide pixels on its longer side. A null image,
// with the reason, when no OpenGL context can be made.
QImage Render(const CdocMain& document, const LevelArea& area, int maxSide, QString* error);
// Draws the picture centred on the painter's page, as large as fits without distortion.
void PaintPage(QPainter& painter, const QImage& picture);
// Prints one page. False, with the reason, when the picture or the print job fails.
bool Print(QPrinter& printer, const CdocMain& document, const LevelArea& area, QString* error);

} // namespace LevelPrinter
