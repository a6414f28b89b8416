#include "LevelImage.h"

#include "CdocMain.h"
#include "Entity.h"
#include "EntityGeometry.h"
#include "HeadlessContext.h"
#include "LevelRenderer.h"
#include "Road.h"
#include "Texture.h"
#include "TextureBinding.h"
#include "Tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

ViewCamera LevelImageCamera(const CdocMain& document, const LevelImageOptions& options) {
    ViewCamera camera;
    camera.Resize(options.width, options.height);
    if (!options.fit) {
        if (options.zoom == 1.0) {
            camera.MoveBy(options.centre);
        } else {
            camera.ZoomAboutCentre(options.zoom);
            camera.CentreOn(options.centre);
        }
        return camera;
    }
    BoundingBox bounds;
    bool any = false;
    bool finite = true;
    double widestRoad = 0.0;
    if (options.area) {
        bounds = *options.area;
        any = true;
        finite = std::isfinite(bounds.left) && std::isfinite(bounds.right) && std::isfinite(bounds.bottom) &&
                 std::isfinite(bounds.top);
    }
    static const std::vector<std::unique_ptr<Entity>> none;
    for (const auto& e : options.area ? none : document.Entities()) {
        BoundingBox box;
        if (!e->GetBounds(box)) {
            continue;
        }
        if (&e->GetClass() == &Road::Class) {
            // A negative width draws the same strip with its sides exchanged.
            widestRoad = std::max(widestRoad, std::abs(e->GetWidth()));
        }
        // min and max would pass over a NaN unless it came first: the union is not finite either way.
        finite = finite && std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.bottom) &&
                 std::isfinite(box.top);
        if (!any) {
            bounds = box;
            any = true;
            continue;
        }
        bounds.Include(box);
    }
    if (!any || !finite) {
        return camera;
    }
    const double half = widestRoad * 0.5;
    bounds.Inflate(Vector3(half, half, 0.0));
    const double w = bounds.right - bounds.left;
    const double h = bounds.top - bounds.bottom;
    const double scale = std::min(options.width / w, options.height / h);
    if (!(w >= 0.0 && h >= 0.0) || (w == 0.0 && h == 0.0) || !std::isfinite(scale) || !(scale > 0.0)) {
        return camera;
    }
    // Level units are scaled onto the projection's, which stays in pixels, so lines keep their widths.
    // The projection of an odd size is half a pixel off centre: the union goes to its true middle.
    camera.zoom = scale;
    const Vector3 centre = bounds.Centre();
    const OrthoProjection& p = camera.GetProjection();
    camera.MoveBy(Vector3(centre.x * scale - (p.left + p.right) * 0.5,
                          centre.y * scale - (p.bottom + p.top) * 0.5, 0.0));
    // The view's conversions read viewBox: it is what the projection shows, in level units.
    const OrthoProjection& shown = camera.GetProjection();
    camera.viewBox.Set(shown.left / scale, shown.bottom / scale, shown.right / scale, shown.top / scale);
    return camera;
}

LevelImageResult RenderLevelImage(CdocMain& document, const LevelImageOptions& options, QImage& image,
                                  std::string& error) {
    image = QImage();
    const HeadlessDisplay display;
    if (!display.Error().empty()) {
        error = display.Error();
        return LevelImageResult::NoGl;
    }
    RenderFrame frame;
    frame.camera = LevelImageCamera(document, options);
    frame.drawGrid = options.grid;
    frame.drawMarkers = false;
    // What drawing changes, or decodes when first used, is done here once: the threads only read.
    std::uint64_t treesSeen = 0;
    Tree::FollowRadii(document.Entities(), treesSeen);
    for (const auto& e : document.Entities()) {
        if (const TextureBinding* binding = DrawnBinding(*e)) {
            binding->texture->GetImage();
        }
    }
    const int width = options.width;
    const int height = options.height;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    // Every band needs a whole image of its own: the memory they may take bounds their count.
    const std::size_t budget = std::size_t{512} << 20;
    int bands = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    bands = static_cast<int>(std::min<std::size_t>(bands, std::max<std::size_t>(1, budget / bytes)));
    bands = std::min(bands, height);

    // Rows of QImage are 4-byte aligned, as GL packs them by default.
    QImage drawn(width, height, QImage::Format_RGB888);
    if (drawn.isNull()) {
        error = "not enough memory for a " + std::to_string(width) + "x" + std::to_string(height) + " image";
        return LevelImageResult::NoMemory;
    }
    uchar* const pixels = drawn.bits();
    const qsizetype stride = drawn.bytesPerLine();
    std::vector<std::string> errors(static_cast<std::size_t>(bands));
    std::vector<std::thread> threads;
    for (int band = 0; band < bands; ++band) {
        threads.emplace_back([&, band] {
            // Rows counted from the bottom, as GL counts them.
            const int first = height * band / bands;
            const int last = height * (band + 1) / bands;
            const HeadlessContext context(display, width, height);
            if (!context.Error().empty()) {
                errors[band] = context.Error();
                return;
            }
            MarkerState markers;
            LevelRenderer renderer;
            renderer.KeepGeometry(false);
            renderer.LimitToRows(first, last - first);
            renderer.Render(frame, document, markers);
            if (options.overlay) {
                options.overlay(frame, renderer.ViewOf(frame));
            }
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            for (int row = first; row < last; ++row) {
                glReadPixels(0, row, width, 1, GL_RGB, GL_UNSIGNED_BYTE,
                             pixels + (height - 1 - row) * stride);
            }
            renderer.ReleaseContext();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& e : errors) {
        if (!e.empty()) {
            error = e;
            return LevelImageResult::NoGl;
        }
    }
    image = std::move(drawn);
    return LevelImageResult::Drawn;
}
