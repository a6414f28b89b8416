/*
 * Draws a sign as one GL line in its own colour, after Entity::Draw, and only while it has exactly
 * two points.
 */
#include "Sign.h"

#include <GL/gl.h>

const EntityClass Sign::Class{"Sign", []() -> std::unique_ptr<Entity> { return std::make_unique<Sign>(); }};

Sign::Sign() {
    colour = Vector3(1.0, 1.0, 0.0);
    width = 2.0;
}

void Sign::Draw(int mode) {
    Entity::Draw(mode);
    if (GetPointCount() != 2) {
        return;
    }
    // Keeps the line width set here from reaching later drawing.
    glPushAttrib(GL_LINE_BIT);
    glLineWidth(OutlineWidth(width, mode));
    glColor3dv(colour.Components());
    glBegin(GL_LINES);
    glVertex2dv(points[0].Components());
    glVertex2dv(points[1].Components());
    glEnd();
    glPopAttrib();
}
