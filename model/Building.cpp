/*
 * Draws the rectangle spanned by two opposite corner points, once both are there, after the base
 * class has set the selection name for picking.
 */
#include "Building.h"

#include <GL/gl.h>

const EntityClass Building::Class{"Building",
                                  []() -> std::unique_ptr<Entity> { return std::make_unique<Building>(); }};

Building::Building() {
    colour = Vector3(0.0, 1.0, 1.0);
    width = 2.0;
}

void Building::Draw(int mode) {
    Entity::Draw(mode);
    if (GetPointCount() != GetMinPoints()) {
        return;
    }
    // Saves line state only; the current colour set below stays in force after glPopAttrib.
    glPushAttrib(GL_LINE_BIT);
    glLineWidth(OutlineWidth(width, mode));
    glColor3dv(colour.Components());
    const Vector3& p0 = points[0];
    const Vector3& p1 = points[1];
    glBegin(GL_LINE_LOOP);
    glVertex2d(p0.x, p0.y);
    glVertex2d(p1.x, p0.y);
    glVertex2d(p1.x, p1.y);
    glVertex2d(p0.x, p1.y);
    glEnd();
    glPopAttrib();
}
