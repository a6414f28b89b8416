#pragma once

#include "EntityGeometry.h"

#include <vector>

class TextureBinding;

// Entity geometry gathered in drawing order into one set of vertex arrays, so that a frame draws runs
// of entities that share a primitive type, line width and texture with one call each.
class GeometryBatch {
public:
    void Clear();
    bool Empty() const { return draws.empty(); }
    std::size_t VertexCount() const { return xy.size() / 2; }
    // Appends geometry; binding is what its textured parts are drawn with.
    void Add(const EntityGeometry& geometry, const TextureBinding* binding);
    // Draws everything added, line widths in pixels times pixelRatio; GL state other than the current
    // colour is left as it was.
    void Draw(float pixelRatio) const;

private:
    struct DrawCall {
        GeometryPart::Type type;
        float width;
        const TextureBinding* binding;
        int first;
        int count;
    };

    std::vector<float> xy;
    std::vector<float> rgb;
    std::vector<float> st;
    std::vector<DrawCall> draws;
};
