/*
 * Works out the outlines of level entities, frames an image on those that differ and draws them
 * over it in colour. OutlineOf gives the shape both for measuring, in Grow, and for drawing, in
 * DrawOutline, so the two agree. DiffImageOptions measures at once but draws later, through the
 * overlay it stores in the options; the differences and their entities therefore have to live
 * until the last drawing, which needs a current OpenGL context.
 */
#include "DiffImage.h"

#include "Building.h"
#include "Entity.h"
#include "KVPolygon.h"
#include "Road.h"
#include "Tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// p must point at four control points. tangent is the derivative, not a unit vector, and is zero
// at t = 0 when p[0] and p[1] coincide.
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
    // Neighbouring segments share an end point, so 4 points make one segment and 7 make two;
    // points left over are ignored. The size test also keeps size() - 1 from wrapping round on an
    // empty list.
    const std::size_t segments = p.size() >= 4 ? (p.size() - 1) / 3 : 0;
    if (segments == 0) {
        return {p, false};
    }
    constexpr int kSteps = 16;
    const double half = road.GetWidth() * 0.5;
    std::vector<Vector3> left, right;
    for (std::size_t s = 0; s < segments; ++s) {
        // Later segments skip i = 0, which is the end of the one before: two segments give 17 + 16
        // = 33 points a side.
        for (int i = s == 0 ? 0 : 1; i <= kSteps; ++i) {
            Vector3 tangent;
            const Vector3 c = Bezier(&p[3 * s], static_cast<double>(i) / kSteps, tangent);
            const double length = std::hypot(tangent.x, tangent.y);
            // The normal is the tangent turned a quarter to the left; the fixed offset avoids
            // dividing by a zero length.
            const Vector3 normal = length > 0.0
                                       ? Vector3(-tangent.y / length * half, tangent.x / length * half, 0.0)
                                       : Vector3(half, 0.0, 0.0);
            left.push_back(Vector3(c.x + normal.x, c.y + normal.y, 0.0));
            right.push_back(Vector3(c.x - normal.x, c.y - normal.y, 0.0));
        }
    }
    // The right side is added backwards so that the outline runs up one side and back down the
    // other.
    left.insert(left.end(), right.rbegin(), right.rend());
    return {left, true};
}

void DrawOutline(const Entity& e, float width, float r, float g, float b) {
    const EntityOutline outline = OutlineOf(e);
    if (outline.points.empty()) {
        return;
    }
    glLineWidth(width);
    glPointSize(width * 2.0f);
    glColor3f(r, g, b);
    // A single vertex would draw nothing as a line, so it becomes a point.
    glBegin(outline.points.size() == 1 ? GL_POINTS : outline.closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (const Vector3& p : outline.points) {
        glVertex2d(p.x, p.y);
    }
    glEnd();
}

void Grow(BoundingBox& area, bool& any, const Entity& e) {
    for (const Vector3& p : OutlineOf(e).points) {
        // any carries over between calls for the same area, so only the very first point replaces
        // the box and later ones widen it.
        if (!any) {
            area.Set(p.x, p.y, p.x, p.y);
            any = true;
        }
        area.left = std::min(area.left, p.x);
        area.right = std::max(area.right, p.x);
        area.bottom = std::min(area.bottom, p.y);
        area.top = std::max(area.top, p.y);
    }
}

} // namespace

EntityOutline OutlineOf(const Entity& e) {
    const auto& p = e.Points();
    if (&e.GetClass() == &Road::Class) {
        return RoadOutline(e);
    }
    if (&e.GetClass() == &Tree::Class && p.size() == 2) {
        constexpr int kSides = 48;
        // The second point lies on the rim: (0, 0) and (3, 4) give radius 5.
        const double r = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
        EntityOutline circle{{}, true};
        for (int i = 0; i < kSides; ++i) {
            const double a = 2.0 * kPi * i / kSides;
            circle.points.push_back(Vector3(p[0].x + r * std::cos(a), p[0].y + r * std::sin(a), 0.0));
        }
        return circle;
    }
    if (&e.GetClass() == &Building::Class && p.size() == 2) {
        // The two points are opposite corners: (0, 0) and (4, 2) add (4, 0) and (0, 2).
        return {{p[0], Vector3(p[1].x, p[0].y, 0.0), p[1], Vector3(p[0].x, p[1].y, 0.0)}, true};
    }
    return {p, &e.GetClass() == &KVPolygon::Class && p.size() >= 3};
}

LevelImageOptions DiffImageOptions(const std::vector<EntityDifference>& differences,
                                   LevelImageOptions options) {
    options.fit = true;
    options.grid = false;
    BoundingBox area;
    bool any = false;
    for (const EntityDifference& d : differences) {
        // The old place of a moved entity is left out; its new one still counts, though the
        // overlay draws nothing for it.
        if (d.oldEntity && d.kind != EntityDifference::Moved) {
            Grow(area, any, *d.oldEntity);
        }
        if (d.newEntity) {
            Grow(area, any, *d.newEntity);
        }
    }
    if (any) {
        // A tenth of the longer side, but at least 10: 300 by 50 gives 30, 40 by 20 gives 10.
        const double margin = std::max(10.0, 0.1 * std::max(area.right - area.left, area.top - area.bottom));
        area.Inflate(Vector3(margin, margin, 0.0));
        options.area = area;
    }
    options.overlay = [&differences](const ViewCamera& camera) {
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glPushMatrix();
        // Positions scale with the zoom, while line widths and point sizes stay in pixels.
        glScaled(camera.zoom, camera.zoom, 1.0);
        for (const EntityDifference& d : differences) {
            switch (d.kind) {
            case EntityDifference::Removed:
                DrawOutline(*d.oldEntity, 3.0f, 1.0f, 0.0f, 0.0f);
                break;
            case EntityDifference::Added:
                DrawOutline(*d.newEntity, 3.0f, 0.0f, 1.0f, 0.0f);
                break;
            case EntityDifference::Changed:
                // The old outline goes first, so that the new one covers it where they coincide.
                DrawOutline(*d.oldEntity, 1.0f, 0.5f, 0.5f, 0.25f);
                DrawOutline(*d.newEntity, 3.0f, 1.0f, 1.0f, 0.0f);
                break;
            case EntityDifference::Moved:
                break;
            }
        }
        glPopMatrix();
        glPopAttrib();
    };
    return options;
}
