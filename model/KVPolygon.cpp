/*
 * Draws the entity's points as a filled, optionally textured polygon from three points up, as a
 * line at two, and adds nothing to the base drawing below that.
 */
#include "KVPolygon.h"

#include <GL/gl.h>

const EntityClass KVPolygon::Class{"KVPolygon",
                                   []() -> std::unique_ptr<Entity> { return std::make_unique<KVPolygon>(); }};

KVPolygon::KVPolygon() {
    colour = Vector3(0.7, 0.7, 0.7);
    width = 1.0;
}

void KVPolygon::Draw(int mode) {
    Entity::Draw(mode);
    const int n = GetPointCount();
    if (n >= 3) {
        // Keeps texture state set by Apply from reaching later drawing; the current colour is
        // outside this group and stays changed.
        glPushAttrib(GL_TEXTURE_BIT);
        const TextureBinding* binding = GetTexture();
        if (binding) {
            binding->Apply();
        }
        glColor3dv(colour.Components());
        glBegin(GL_POLYGON);
        for (const Vector3& p : points) {
            // At scale 2, x = 50 gives 50 * 2 * 0.01 = 1, one full repeat.
            if (binding) {
                // Level-space mapping: one repeat per 100 / scale units, t running against y.
                glTexCoord2d(p.x * binding->scale * 0.01, p.y * binding->scale * -0.01);
            }
            glVertex2d(p.x, p.y);
        }
        glEnd();
        glPopAttrib();
    } else if (n == 2) {
        // What the user sees while placing the second point.
        glColor3dv(colour.Components());
        glBegin(GL_LINES);
        glVertex2dv(points[0].Components());
        glVertex2dv(points[1].Components());
        glEnd();
    }
}
