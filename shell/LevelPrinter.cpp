#include "LevelPrinter.h"

#include "CdocMain.h"
#include "Entity.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPrinter>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace LevelPrinter {

LevelArea WholeLevel(const CdocMain& document) {
    bool any = false;
    BoundingBox all{};
    for (const auto& entity : document.Entities()) {
        BoundingBox box;
        if (!entity->GetBounds(box) || !std::isfinite(box.left) || !std::isfinite(box.right) ||
            !std::isfinite(box.bottom) || !std::isfinite(box.top)) {
            continue;
        }
        if (!any) {
            all = box;
            any = true;
        } else {
            all.left = std::min(all.left, box.left);
            all.right = std::max(all.right, box.right);
            all.bottom = std::min(all.bottom, box.bottom);
            all.top = std::max(all.top, box.top);
        }
    }
    if (!any) {
        return {};
    }
    const double margin = std::max({all.right - all.left, all.top - all.bottom, 1.0}) / 20.0;
    return {all.left - margin, all.right + margin, all.bottom - margin, all.top + margin};
}

QImage Render(const CdocMain& document, const LevelArea& area, int maxSide, QString* error) {
    const double scale = std::min(1.0, maxSide / std::max({area.Width(), area.Height(), 1.0}));
    const QSize size(std::max(1, static_cast<int>(std::lround(area.Width() * scale))),
                     std::max(1, static_cast<int>(std::lround(area.Height() * scale))));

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
        if (error) {
            *error = QStringLiteral("Error: Failed to make an OpenGL context for printing.");
        }
        return {};
    }
    QImage picture;
    {
        QOpenGLFramebufferObject target(size);
        if (!target.isValid() || !target.bind()) {
            if (error) {
                *error = QStringLiteral("Error: Failed to make a picture of %1 by %2 pixels for printing.")
                             .arg(size.width())
                             .arg(size.height());
            }
            context.doneCurrent();
            return {};
        }
        glViewport(0, 0, size.width(), size.height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(area.left, area.right, area.bottom, area.top);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glShadeModel(GL_SMOOTH);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glClear(GL_COLOR_BUFFER_BIT);
        // Bottom of the drawing order first, so that position 0 covers the others.
        const auto& entities = document.Entities();
        for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
            (*it)->Draw(0);
        }
        glFinish();
        picture = target.toImage(false).convertToFormat(QImage::Format_RGB32);
        target.release();
    }
    context.doneCurrent();
    return picture;
}

void PaintPage(QPainter& painter, const QImage& picture) {
    if (picture.isNull()) {
        return;
    }
    const QRect page = painter.viewport();
    QSize fitted = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    const QRect target(page.x() + (page.width() - fitted.width()) / 2,
                       page.y() + (page.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.save();
    painter.setViewport(page);
    painter.setWindow(page);
    painter.drawImage(target, picture);
    painter.restore();
}

bool Print(QPrinter& printer, const CdocMain& document, const LevelArea& area, QString* error) {
    const QImage picture = Render(document, area, 4096, error);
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
    if (!painter.end()) {
        if (error) {
            *error = QStringLiteral("The page could not be printed.");
        }
        return false;
    }
    return true;
}

} // namespace LevelPrinter
