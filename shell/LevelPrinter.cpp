#include "LevelPrinter.h"

#include "CdocMain.h"
#include "Entity.h"
#include "LevelRenderer.h"
#include "Tree.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace LevelPrinter {

ViewCamera WholeLevel(const CdocMain& document) {
    bool any = false;
    BoundingBox all{};
    for (const auto& entity : document.Entities()) {
        BoundingBox box;
        if (!entity->GetBounds(box) || !std::isfinite(box.left) || !std::isfinite(box.right) ||
            !std::isfinite(box.bottom) || !std::isfinite(box.top)) {
            continue;
        }
        // The first finite box replaces the starting one. Including it instead would count the
        // starting box as part of the level.
        if (!any) {
            all = box;
            any = true;
        } else {
            all.Include(box);
        }
    }
    ViewCamera camera;
    const double width = all.right - all.left;
    const double height = all.top - all.bottom;
    // Sizes beyond what a picture could hold (or an int count) fall back to the default view.
    if (!any || !std::isfinite(width) || !std::isfinite(height) || width > 1e8 || height > 1e8) {
        camera.Resize(1280, 1024);
        return camera;
    }
    // The 1.0 keeps a margin even for a level of no extent, whose client side becomes ceil(0.1) =
    // 1 pixel. Bounds of 0 to 800 by 0 to 400 give a margin of 40, a client size of 880 by 480 and
    // a move to (400, 200).
    const double margin = std::max({width, height, 1.0}) / 20.0;
    const int clientWidth = static_cast<int>(std::ceil(width + 2 * margin));
    const int clientHeight = static_cast<int>(std::ceil(height + 2 * margin));
    camera.Resize(clientWidth, clientHeight);
    camera.MoveBy({(all.left + all.right) / 2.0, (all.bottom + all.top) / 2.0, 0.0});
    return camera;
}

double PrintScale(const ViewCamera& camera) {
    // The 1 prevents a division by zero for a camera without size. A client size of 8192 by 1000
    // gives 4096 / 8192 = 0.5, while one of 880 by 480 stays at 1.0, since pictures are never
    // enlarged here.
    const int side = std::max({camera.clientWidth, camera.clientHeight, 1});
    return std::min(1.0, static_cast<double>(kMaxPictureSide) / side);
}

QImage Render(const CdocMain& document, const ViewCamera& camera, double scale, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error) {
            *error = reason;
        }
        return QImage();
    };
    const ViewViewport viewport = camera.GetViewport(scale);
    if (viewport.width <= 0 || viewport.height <= 0) {
        return fail(QStringLiteral("There is nothing to print: the view has no size."));
    }
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface)) {
        return fail(QStringLiteral("Error: Failed to make an OpenGL context for printing."));
    }
    QImage picture;
    {
        // With depth, a zoomed-out picture is drawn as fast as the view draws it.
        QOpenGLFramebufferObject target(viewport.width, viewport.height,
                                        QOpenGLFramebufferObject::CombinedDepthStencil);
        if (target.isValid() && target.bind()) {
            RenderFrame frame;
            frame.camera = camera;
            frame.devicePixelRatio = scale;
            frame.drawGrid = scale >= 1.0;
            frame.drawMarkers = false;
            MarkerState markers;
            LevelRenderer renderer;
            // What drawing a tree stores in the level, as the view does before its frames.
            std::uint64_t treesSeen = 0;
            Tree::FollowRadii(document.Entities(), treesSeen);
            renderer.Render(frame, document, markers);
            glFinish();
            renderer.ReleaseContext();
            // Flipped from GL's bottom-up rows, so that row 0 is the top of the view.
            picture = target.toImage(true).convertToFormat(QImage::Format_RGB32);
            target.release();
        }
    }
    context.doneCurrent();
    if (picture.isNull()) {
        return fail(QStringLiteral("Error: Failed to make a picture of %1 by %2 pixels for printing.")
                        .arg(viewport.width)
                        .arg(viewport.height));
    }
    return picture;
}

void PaintPage(QPainter& painter, const QImage& picture) {
    if (picture.isNull()) {
        return;
    }
    const QRect page = painter.viewport();
    // A picture of 800 by 400 on a page of 2000 by 3000 becomes 2000 by 1000, with 1000 left above
    // and below.
    const QSize fitted = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    const QRect target(page.x() + (page.width() - fitted.width()) / 2,
                       page.y() + (page.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.save();
    // Makes logical coordinates equal to the viewport's pixels, in which the target was computed,
    // whatever window the painter had before.
    painter.setWindow(page);
    painter.drawImage(target, picture);
    painter.restore();
}

bool Print(QPrinter& printer, const CdocMain& document, const ViewCamera& camera, QString* error) {
    const QImage picture = Render(document, camera, PrintScale(camera), error);
    // Returning before the painter begins means that a failed picture starts no print job.
    if (picture.isNull()) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) {
            *error = QStringLiteral("The printer could not be started.");
        }
        return false;
    }
    PaintPage(painter, picture);
    // Ended explicitly because the painter's destructor could not report a failure.
    if (!painter.end()) {
        if (error) {
            *error = QStringLiteral("The page could not be printed.");
        }
        return false;
    }
    return true;
}

} // namespace LevelPrinter
