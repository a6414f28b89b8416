#pragma once

#include "EntityGeometry.h"
#include "RenderFrame.h"

#include "BoundingBox.h"

#include <QImage>

#include <functional>
#include <optional>
#include <string>

class CdocMain;

// How marvane-level render shows a level: the view's normal pass (grid at step 25, entities in drawing
// order, no markers) of a width x height view centred on centre, or fitted to the level.
struct LevelImageOptions {
    int width = 1280;
    int height = 1024;
    Vector3 centre;
    // Pixels per level unit, within the view's range; not with fit.
    double zoom = 1.0;
    bool fit = false;
    bool grid = true;
    // Fitted to this area of the level instead of the whole level.
    std::optional<BoundingBox> area;
    // Drawn over the level in every band, in the frame's projection (pixels about the view's centre),
    // given the level area the band shows.
    std::function<void(const RenderFrame&, const DrawnView&)> overlay;
};

// The camera of such a view: the projection of a view's first SetProjection moved by the centre (at
// another zoom, the view zoomed and centred there as the editor's view does it), or,
// fitted, the union of the entities' extents (grown by half the widest road) filling the image at one
// scale, centred on it (or the options' area). A level with nothing to fit gets the default.
ViewCamera LevelImageCamera(const CdocMain& document, const LevelImageOptions& options);

enum class LevelImageResult { Drawn, NoGl, NoMemory };

// The view's normal pass of the level as an 8-bit RGB image, row 0 at the top, drawn headless. Bands
// of rows are drawn on threads of their own, each in a context of the whole image's size, so that
// every pixel comes out as one context draws it. Unless Drawn, image is null and error says why.
LevelImageResult RenderLevelImage(CdocMain& document, const LevelImageOptions& options, QImage& image,
                                  std::string& error);
