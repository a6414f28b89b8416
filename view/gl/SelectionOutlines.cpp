#include "SelectionOutlines.h"

#include "Building.h"
#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "KVPolygon.h"
#include "LevelExtent.h"
#include "RenderFrame.h"
#include "Road.h"
#include "RoadMesh.h"
#include "Tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Logical client pixels, y down, at pixel centres; the viewport covers the physical pixels.
void BeginClientPixels(const RenderFrame& frame) {
    const ViewViewport viewport = frame.camera.GetViewport(frame.devicePixelRatio);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT |
                 GL_LINE_BIT | GL_POINT_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, frame.camera.clientWidth, frame.camera.clientHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    // Alpha stays: an XOR there would make the window see-through.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor3ub(255, 255, 255);
    const float width = static_cast<float>(std::max(1.0, std::round(frame.devicePixelRatio)));
    glLineWidth(width);
    glPointSize(width);
}

void EndClientPixels() {
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// Level positions to client pixels through the camera's own conversion, which saturates far away.
class Outline {
public:
    explicit Outline(const ViewCamera& camera_) : camera(camera_) {}

    void Vertex(const Vector3& p) {
        const ClientPoint c = camera.LevelToClientAnywhere(p);
        glVertex2d(c.x + 0.5, c.y + 0.5);
    }
    void Loop(const std::vector<Vector3>& points) {
        glBegin(GL_LINE_LOOP);
        for (const Vector3& p : points) {
            Vertex(p);
        }
        glEnd();
    }
    void Strip(const std::vector<Vector3>& points) {
        glBegin(GL_LINE_STRIP);
        for (const Vector3& p : points) {
            Vertex(p);
        }
        glEnd();
    }
    void Box(const BoundingBox& b) {
        Loop(
            {{b.left, b.bottom, 0.0}, {b.right, b.bottom, 0.0}, {b.right, b.top, 0.0}, {b.left, b.top, 0.0}});
    }
    void Circle(const Vector3& centre, double radius) {
        const double pixels = radius * camera.zoom;
        const int steps = static_cast<int>(std::clamp(pixels, 8.0, 512.0));
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < steps; ++i) {
            const double a = 2.0 * std::numbers::pi * i / steps;
            Vertex({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0.0});
        }
        glEnd();
    }
    void Road(const Entity& road) {
        const std::vector<RoadStripVertex> strip = BuildRoadStrip(road.Points(), road.GetWidth(), 1.0);
        if (strip.size() < 4) {
            Strip(road.Points());
            return;
        }
        // The two sides, joined at the ends.
        glBegin(GL_LINE_LOOP);
        for (std::size_t i = 0; i < strip.size(); i += 2) {
            Vertex({strip[i].x, strip[i].y, 0.0});
        }
        for (std::size_t i = strip.size() - 1; i < strip.size(); i -= 2) {
            Vertex({strip[i].x, strip[i].y, 0.0});
        }
        glEnd();
    }

private:
    const ViewCamera& camera;
};

} // namespace

void DrawSelectionOutlines(const RenderFrame& frame, const CdocMain& document) {
    const EditController* controller = EditController::Of(document);
    if (controller == nullptr || controller->SelectionCount() < 2) {
        return;
    }
    const ViewCamera& camera = frame.camera;
    const BoundingBox& view = camera.viewBox;
    // Level units a pixel: what is smaller shows as one pixel.
    const double unit = 1.0 / std::max(camera.zoom, 1e-300);
    BeginClientPixels(frame);
    Outline outline(camera);
    std::vector<Vector3> dots;
    controller->Selection().ForEach([&](int position) {
        const Entity* entity = document.GetEntityAt(position);
        BoundingBox box;
        if (entity == nullptr || !EntityExtent(*entity, box) || box.right < view.left ||
            box.left > view.right || box.top < view.bottom || box.bottom > view.top) {
            return;
        }
        if (box.right - box.left < unit && box.top - box.bottom < unit) {
            dots.push_back(box.Centre());
            return;
        }
        const EntityClass* kind = &entity->GetClass();
        if (kind == &Building::Class) {
            BoundingBox bounds;
            if (entity->GetBounds(bounds)) {
                outline.Box(bounds);
            }
        } else if (kind == &Tree::Class) {
            outline.Circle(box.Centre(), (box.right - box.left) * 0.5);
        } else if (kind == &KVPolygon::Class) {
            outline.Loop(entity->Points());
        } else if (kind == &Road::Class) {
            outline.Road(*entity);
        } else {
            outline.Strip(entity->Points());
        }
    });
    if (!dots.empty()) {
        glBegin(GL_POINTS);
        for (const Vector3& dot : dots) {
            outline.Vertex(dot);
        }
        glEnd();
    }
    // The pivot Rotate and Scale turn the selection about: a cross 15 pixels across.
    if (const std::optional<Vector3> pivot = controller->GroupPivot();
        pivot && controller->GetPivotChoice() == PivotChoice::SelectionCentre) {
        ClientPoint c;
        if (camera.LevelToClient(*pivot, c)) {
            glRecti(c.x - 7, c.y, c.x + 8, c.y + 1);
            glRecti(c.x, c.y - 7, c.x + 1, c.y);
            glRecti(c.x, c.y + 1, c.x + 1, c.y + 8);
        }
    }
    EndClientPixels();
}

void XorRectangleOutline(const RenderFrame& frame, ClientPoint a, ClientPoint b) {
    const int left = std::min(a.x, b.x);
    const int right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int bottom = std::max(a.y, b.y);
    BeginClientPixels(frame);
    // Four rectangles that share no pixel, so that each pixel is XOR-ed once.
    glRecti(left, top, right + 1, top + 1);
    if (bottom > top) {
        glRecti(left, bottom, right + 1, bottom + 1);
    }
    if (bottom - top > 1) {
        glRecti(left, top + 1, left + 1, bottom);
        if (right > left) {
            glRecti(right, top + 1, right + 1, bottom);
        }
    }
    EndClientPixels();
}
