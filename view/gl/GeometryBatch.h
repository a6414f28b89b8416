#pragma once

#include "EntityGeometry.h"

#include <cstdint>
#include <vector>

class Texture;
class TextureBinding;

// Where level positions land in the window, in pixels: (x * scaleX + offsetX, y * scaleY + offsetY)
// in a window of width by height pixels.
struct BatchWindow {
    double scaleX = 1.0;
    double offsetX = 0.0;
    double scaleY = 1.0;
    double offsetY = 0.0;
    int width = 0;
    int height = 0;
};

// Entity geometry gathered in drawing order into one set of vertex arrays, so that a frame draws runs
// of entities that share a primitive type, line width and texture with one call each. Changing the
// texture between runs is what costs most, so pieces with another texture may be drawn out of order
// where their footprints in the window are apart: every pixel still sees its fragments in drawing order,
// and the picture is the one the order gives.
class GeometryBatch {
public:
    // Empties the batch; with depth, its vertices until the next Clear have a z, as Add gives it.
    void Clear(bool depth = false);
    std::size_t VertexCount() const { return vertices.size() / components; }
    // Appends geometry; binding is what its textured parts are drawn with, z their eye z when the batch
    // has depth.
    void Add(const EntityGeometry& geometry, const TextureBinding* binding, float z = 0.0f);
    // Draws everything added, line widths in pixels times pixelRatio; GL state other than the current
    // colour is left as it was. Without window, everything is drawn in the order it was added.
    void Draw(float pixelRatio, const BatchWindow* window = nullptr);

private:
    // One part of an entity's geometry, with its entity's extent.
    struct Piece {
        GeometryPart::Type type;
        float width;
        const TextureBinding* binding;
        int first;
        int count;
        BoundingBox bounds;
        bool hasBounds;
        float halfWidth;
    };
    // Fills order with the pieces grouped by texture as far as the window allows.
    void Regroup(const BatchWindow& window);

    // Two coordinates a vertex, or three with depth.
    std::vector<float> vertices;
    std::size_t components = 2;
    // A colour a vertex, as PackedColour gives it.
    std::vector<std::uint32_t> colours;
    std::vector<float> st;
    std::vector<Piece> pieces;

    std::vector<int> order;
    std::vector<int> stateOf;
    std::vector<int> layerOf;
    std::vector<const Texture*> states;
    std::vector<int> cellSame;
    struct CellLayers {
        int best;
        int bestState;
        int otherBest;
    };
    std::vector<CellLayers> cellLayers;
    std::vector<int> keyCounts;
    std::vector<int> firsts;
    std::vector<int> counts;
};
