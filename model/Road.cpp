/*
 * Draws a road as a triangle strip and stores its width as the last word of its level line. Draw
 * passes the points to BuildRoadStrip and sends the vertices to GL as they come. ReadLine and
 * WriteLine let Entity handle its part of the line first.
 */
#include "Road.h"

#include "LevelText.h"
#include "RoadMesh.h"

#include <GL/gl.h>

const EntityClass Road::Class{"Road", []() -> std::unique_ptr<Entity> { return std::make_unique<Road>(); }};

Road::Road() {
    colour = Vector3(1.0, 0.5, 0.25);
    width = 25.0;
}

void Road::Draw(int mode) {
    Entity::Draw(mode);
    const int n = GetPointCount();
    const int k = (n - 1) / 3;
    // Nine points give k = 2 and r = 2, so the blue line runs from point 6, where the last whole
    // segment ends, to point 8.
    const int r = (n - 1) % 3;
    if (k > 0) {
        glPushAttrib(GL_TEXTURE_BIT);
        const TextureBinding* binding = GetTexture();
        if (binding) {
            binding->Apply();
        }
        glColor3dv(colour.Components());
        const std::vector<RoadStripVertex> strip =
            BuildRoadStrip(points, width, binding ? binding->scale : 0.0);
        glBegin(GL_TRIANGLE_STRIP);
        for (const RoadStripVertex& v : strip) {
            if (binding) {
                glTexCoord2d(v.s, v.t);
            }
            glVertex2d(v.x, v.y);
        }
        glEnd();
        glPopAttrib();
    }
    if (r > 0) {
        // The points that do not complete a segment yet, as while the road is being placed.
        glColor3d(0.0, 0.0, 1.0);
        glBegin(GL_LINE_STRIP);
        for (int i = 3 * k; i < n; ++i) {
            glVertex2dv(points[i].Components());
        }
        glEnd();
    }
}

void Road::RecalculatePivot() {
    const int n = GetPointCount();
    if (n >= 1) {
        // Six points shrink to four, since (6 - 1) % 3 is 2. With no points the remainder would be
        // -1 and the resize would add one, hence the guard.
        points.resize(n - (n - 1) % 3);
    }
    Entity::RecalculatePivot();
}

bool Road::ReadLine(std::string_view line, const TextureLibrary& library) {
    if (!Entity::ReadLine(line, library)) {
        return false;
    }
    width = ReadDecimal(LastWord(line, ' '));
    return true;
}

bool Road::WriteLine(std::string& out, const TextureLibrary& library) const {
    Entity::WriteLine(out, library);
    out += ' ';
    AppendDecimal(out, width);
    return true;
}
