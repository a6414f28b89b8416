#include "GeometryBatch.h"

#include "TextureBinding.h"

#include <GL/gl.h>

void GeometryBatch::Clear() {
    xy.clear();
    rgb.clear();
    st.clear();
    draws.clear();
}

void GeometryBatch::Add(const EntityGeometry& geometry, const TextureBinding* binding) {
    for (const GeometryPart& part : geometry.parts) {
        const TextureBinding* drawnWith = part.textured ? binding : nullptr;
        const int first = static_cast<int>(xy.size() / 2);
        const float width = part.type == GeometryPart::Lines ? (part.width > 0.0f ? part.width : 1.0f) : 0.0f;
        xy.insert(xy.end(), geometry.xy.begin() + 2 * part.first,
                  geometry.xy.begin() + 2 * (part.first + part.count));
        for (std::uint32_t i = 0; i < part.count; ++i) {
            rgb.insert(rgb.end(), part.colour, part.colour + 3);
        }
        if (drawnWith) {
            st.insert(st.end(), geometry.st.begin() + 2 * part.first,
                      geometry.st.begin() + 2 * (part.first + part.count));
        } else {
            st.resize(st.size() + 2 * part.count, 0.0f);
        }
        DrawCall* last = draws.empty() ? nullptr : &draws.back();
        // Texturing depends only on the texture, not on which binding applies it.
        if (last && last->type == part.type && last->width == width &&
            (last->binding == drawnWith ||
             (last->binding && drawnWith && last->binding->texture == drawnWith->texture))) {
            last->count += static_cast<int>(part.count);
        } else {
            draws.push_back({part.type, width, drawnWith, first, static_cast<int>(part.count)});
        }
    }
}

void GeometryBatch::Draw(float pixelRatio) const {
    if (draws.empty()) {
        return;
    }
    glPushAttrib(GL_TEXTURE_BIT | GL_LINE_BIT | GL_ENABLE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glColorPointer(3, GL_FLOAT, 0, rgb.data());
    glTexCoordPointer(2, GL_FLOAT, 0, st.data());
    glDisable(GL_TEXTURE_2D);
    float lineWidth = -1.0f;
    const TextureBinding* applied = nullptr;
    for (const DrawCall& draw : draws) {
        if (draw.type == GeometryPart::Lines && draw.width != lineWidth) {
            lineWidth = draw.width;
            glLineWidth(lineWidth * pixelRatio);
        }
        if (draw.binding != applied) {
            if (draw.binding) {
                draw.binding->Apply();
                if (!applied) {
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                }
            } else {
                glDisable(GL_TEXTURE_2D);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            applied = draw.binding;
        }
        glDrawArrays(draw.type == GeometryPart::Lines ? GL_LINES : GL_TRIANGLES, draw.first, draw.count);
    }
    glPopClientAttrib();
    glPopAttrib();
}
