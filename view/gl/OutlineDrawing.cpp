#include "OutlineDrawing.h"

#include "Building.h"
#include "Entity.h"
#include "KVPolygon.h"
#include "LevelExtent.h"
#include "RenderFrame.h"
#include "Road.h"
#include "Tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

Vector3 Bezier(const Vector3* p, double t, Vector3& tangent) {
    const double u = 1.0 - t;
    tangent = Vector3(
        3 * u * u * (p[1].x - p[0].x) + 6 * u * t * (p[2].x - p[1].x) + 3 * t * t * (p[3].x - p[2].x),
        3 * u * u * (p[1].y - p[0].y) + 6 * u * t * (p[2].y - p[1].y) + 3 * t * t * (p[3].y - p[2].y), 0.0);
    return Vector3(u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                   u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y,
                   0.0);
}

EntityOutline RoadOutline(const Entity& road) {
    const auto& p = road.Points();
    const std::size_t segments = p.size() >= 4 ? (p.size() - 1) / 3 : 0;
    if (segments == 0) {
        return {p, false};
    }
    constexpr int kSteps = 16;
    const double half = road.GetWidth() * 0.5;
    std::vector<Vector3> left, right;
    for (std::size_t s = 0; s < segments; ++s) {
        for (int i = s == 0 ? 0 : 1; i <= kSteps; ++i) {
            Vector3 tangent;
            const Vector3 c = Bezier(&p[3 * s], static_cast<double>(i) / kSteps, tangent);
            const double length = std::hypot(tangent.x, tangent.y);
            const Vector3 normal = length > 0.0
                                       ? Vector3(-tangent.y / length * half, tangent.x / length * half, 0.0)
                                       : Vector3(half, 0.0, 0.0);
            left.push_back(Vector3(c.x + normal.x, c.y + normal.y, 0.0));
            right.push_back(Vector3(c.x - normal.x, c.y - normal.y, 0.0));
        }
    }
    left.insert(left.end(), right.rbegin(), right.rend());
    return {left, true};
}

bool Reaches(const Vector3& a, const Vector3& b, double margin, const BoundingBox& area) {
    return std::min(a.x, b.x) - margin <= area.right && std::max(a.x, b.x) + margin >= area.left &&
           std::min(a.y, b.y) - margin <= area.top && std::max(a.y, b.y) + margin >= area.bottom;
}

} // namespace

EntityOutline OutlineOf(const Entity& e) {
    const auto& p = e.Points();
    if (&e.GetClass() == &Road::Class) {
        return RoadOutline(e);
    }
    if (&e.GetClass() == &Tree::Class && p.size() == 2) {
        constexpr int kSides = 48;
        const double r = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
        EntityOutline circle{{}, true};
        for (int i = 0; i < kSides; ++i) {
            const double a = 2.0 * std::numbers::pi * i / kSides;
            circle.points.push_back(Vector3(p[0].x + r * std::cos(a), p[0].y + r * std::sin(a), 0.0));
        }
        return circle;
    }
    if (&e.GetClass() == &Building::Class && p.size() == 2) {
        return {{p[0], Vector3(p[1].x, p[0].y, 0.0), p[1], Vector3(p[0].x, p[1].y, 0.0)}, true};
    }
    return {p, &e.GetClass() == &KVPolygon::Class && p.size() >= 3};
}

OutlineDrawing::OutlineDrawing(const RenderFrame& frame_, const DrawnView& view_)
    : frame(frame_), view(view_) {
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScaled(frame.camera.zoom, frame.camera.zoom, 1.0);
    batch.Clear();
    piece.parts.clear();
    piece.xy.clear();
}

void OutlineDrawing::Add(const Entity& entity, float width, std::uint32_t colour) {
    BoundingBox box;
    if (!EntityExtent(entity, box)) {
        return;
    }
    // Level units a physical pixel; an unknown scale draws every point.
    const double unit = view.pixelsPerUnit > 0.0 ? 1.0 / view.pixelsPerUnit : 0.0;
    const double lineUnits = width * frame.devicePixelRatio * unit;
    const double margin = lineUnits * 0.5 + 2.0 * unit;
    if (!Reaches({box.left, box.bottom, 0.0}, {box.right, box.top, 0.0}, margin, view.area)) {
        return;
    }
    piece.parts.push_back({GeometryPart::Lines, false, width, width, colour, 0, 0});
    if (std::max(box.right - box.left, box.top - box.bottom) < unit) {
        // A line as long as it is wide: a square, drawn in the same run as the lines around it.
        const Vector3 c = box.Centre();
        GeometryPart& square = piece.parts.back();
        square.first = static_cast<std::uint32_t>(piece.xy.size() / 2);
        square.count = 2;
        piece.xy.insert(piece.xy.end(), {static_cast<float>(c.x - lineUnits * 0.5), static_cast<float>(c.y),
                                         static_cast<float>(c.x + lineUnits * 0.5), static_cast<float>(c.y)});
    } else {
        Trace(OutlineOf(entity), unit, margin);
    }
    if (piece.parts.back().count == 0) {
        piece.parts.pop_back();
    }
    if (piece.xy.size() / 2 >= kDrawPartVertices) {
        Flush();
    }
}

void OutlineDrawing::Trace(const EntityOutline& outline, double unit, double margin) {
    const std::vector<Vector3>& points = outline.points;
    piece.parts.back().first = static_cast<std::uint32_t>(piece.xy.size() / 2);
    // Points closer than a pixel to the last one kept are passed over; the last point always counts.
    std::size_t kept = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vector3& from = points[kept];
        const Vector3& to = points[i];
        if (i + 1 < points.size() && std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) < unit) {
            continue;
        }
        Segment(from, to, margin);
        kept = i;
    }
    if (outline.closed && points.size() > 2) {
        Segment(points.back(), points.front(), margin);
    }
}

void OutlineDrawing::Segment(const Vector3& a, const Vector3& b, double margin) {
    if (!Reaches(a, b, margin, view.area)) {
        return;
    }
    GeometryPart& part = piece.parts.back();
    piece.xy.insert(piece.xy.end(), {static_cast<float>(a.x), static_cast<float>(a.y),
                                     static_cast<float>(b.x), static_cast<float>(b.y)});
    part.count += 2;
    // A long outline goes to GL in parts of its own.
    if (piece.xy.size() / 2 >= kDrawPartVertices) {
        const GeometryPart carried{part.type, false, part.width, part.pickWidth, part.colour, 0, 0};
        Flush();
        piece.parts.push_back(carried);
    }
}

void OutlineDrawing::Flush() {
    batch.Add(piece, nullptr);
    piece.parts.clear();
    piece.xy.clear();
    if (batch.VertexCount() >= kDrawPartVertices) {
        batch.Draw(static_cast<float>(frame.devicePixelRatio));
        batch.Clear();
        throttle.Part();
    }
}

void OutlineDrawing::Finish() {
    if (finished) {
        return;
    }
    finished = true;
    Flush();
    batch.Draw(static_cast<float>(frame.devicePixelRatio));
    batch.Clear();
    throttle.Release();
    glPopMatrix();
    glPopAttrib();
}
