#define GL_GLEXT_PROTOTYPES
#include "GeometryBatch.h"

#include "TextureBinding.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

namespace {

// The side of the squares in which footprints are compared, in pixels, at least; a large window gets
// larger squares, so that there are no more than about kMaxCells of them.
constexpr int kCellPixels = 16;
constexpr double kMaxCells = 16384.0;
// Beyond this many textures in one batch everything is drawn in order.
constexpr std::size_t kMaxStates = 32;
// Footprints are widened by this many pixels beyond half their widest line, for GL's rounding.
constexpr double kMarginPixels = 2.0;

const Texture* TextureOf(const TextureBinding* binding) {
    return binding ? binding->texture : nullptr;
}

} // namespace

void GeometryBatch::Clear(bool depth) {
    components = depth ? 3 : 2;
    vertices.clear();
    colours.clear();
    st.clear();
    pieces.clear();
}

void GeometryBatch::Add(const EntityGeometry& geometry, const TextureBinding* binding, float z) {
    for (const GeometryPart& part : geometry.parts) {
        const TextureBinding* drawnWith = part.textured ? binding : nullptr;
        const int first = static_cast<int>(VertexCount());
        const float width = part.type == GeometryPart::Lines ? (part.width > 0.0f ? part.width : 1.0f) : 0.0f;
        const auto from = geometry.xy.begin() + 2 * part.first;
        if (components == 2) {
            vertices.insert(vertices.end(), from, from + 2 * part.count);
        } else {
            for (std::uint32_t i = 0; i < part.count; ++i) {
                vertices.insert(vertices.end(), {from[2 * i], from[2 * i + 1], z});
            }
        }
        colours.insert(colours.end(), part.count, part.colour);
        if (drawnWith) {
            st.insert(st.end(), geometry.st.begin() + 2 * part.first,
                      geometry.st.begin() + 2 * (part.first + part.count));
        } else {
            st.resize(st.size() + 2 * part.count, 0.0f);
        }
        pieces.push_back({part.type, width, drawnWith, first, static_cast<int>(part.count), geometry.bounds,
                          geometry.hasBounds, geometry.halfWidth});
    }
}

// Each piece gets a layer, looking only at the earlier pieces whose footprints it may share a pixel
// with: the lowest layer at or above theirs where they have its texture, and above theirs where they
// have another (no texture counts as one more texture). Drawing layer by layer, and within a layer
// texture by texture in drawing order, keeps the order of every two pieces that may share a pixel.
// Footprints are compared by the squares of a grid over the window that they cover.
void GeometryBatch::Regroup(const BatchWindow& window) {
    order.clear();
    const int n = static_cast<int>(pieces.size());
    const auto inOrder = [&] {
        order.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            order[i] = i;
        }
    };
    states.clear();
    stateOf.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Texture* texture = TextureOf(pieces[i].binding);
        const auto found = std::find(states.begin(), states.end(), texture);
        stateOf[i] = static_cast<int>(found - states.begin());
        if (found == states.end()) {
            states.push_back(texture);
        }
    }
    if (states.size() < 2 || states.size() > kMaxStates || window.width <= 0 || window.height <= 0) {
        inOrder();
        return;
    }
    const int cellPixels =
        std::max(kCellPixels,
                 static_cast<int>(std::ceil(std::sqrt(double(window.width) * window.height / kMaxCells))));
    const int columns = (window.width + cellPixels - 1) / cellPixels;
    const int rows = (window.height + cellPixels - 1) / cellPixels;
    struct Span {
        int c0, c1, r0, r1;
    };
    // The squares a piece may reach; all of them when its extent is unknown or not finite.
    const auto spanOf = [&](const Piece& p) {
        const Span all{0, columns - 1, 0, rows - 1};
        if (!p.hasBounds) {
            return all;
        }
        const double pad = p.halfWidth + kMarginPixels;
        const double x0 = p.bounds.left * window.scaleX + window.offsetX;
        const double x1 = p.bounds.right * window.scaleX + window.offsetX;
        const double y0 = p.bounds.bottom * window.scaleY + window.offsetY;
        const double y1 = p.bounds.top * window.scaleY + window.offsetY;
        const double left = std::min(x0, x1) - pad;
        const double right = std::max(x0, x1) + pad;
        const double bottom = std::min(y0, y1) - pad;
        const double top = std::max(y0, y1) + pad;
        if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(top)) {
            return all;
        }
        const auto cell = [&](double v, int cells) {
            return static_cast<int>(std::clamp(std::floor(v / cellPixels), 0.0, cells - 1.0));
        };
        return Span{cell(left, columns), cell(right, columns), cell(bottom, rows), cell(top, rows)};
    };
    // The work is bounded: a batch of many large pieces is drawn in order instead.
    long long visits = 0;
    for (const Piece& p : pieces) {
        const Span s = spanOf(p);
        visits += static_cast<long long>(s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1);
    }
    if (visits > 64LL * n + 4LL * columns * rows + 65536) {
        inOrder();
        return;
    }
    const int stateCount = static_cast<int>(states.size());
    cellSame.assign(static_cast<std::size_t>(columns) * rows * stateCount, -1);
    cellLayers.assign(static_cast<std::size_t>(columns) * rows, CellLayers{-1, -1, -1});
    layerOf.resize(static_cast<std::size_t>(n));
    int layers = 0;
    for (int i = 0; i < n; ++i) {
        const Span s = spanOf(pieces[i]);
        const int state = stateOf[i];
        int layer = 0;
        for (int r = s.r0; r <= s.r1; ++r) {
            for (int c = s.c0; c <= s.c1; ++c) {
                const std::size_t cell = static_cast<std::size_t>(r) * columns + c;
                const CellLayers& here = cellLayers[cell];
                const int other = here.bestState != state ? here.best : here.otherBest;
                layer = std::max({layer, other + 1, cellSame[cell * stateCount + state]});
            }
        }
        layerOf[i] = layer;
        layers = std::max(layers, layer + 1);
        for (int r = s.r0; r <= s.r1; ++r) {
            for (int c = s.c0; c <= s.c1; ++c) {
                const std::size_t cell = static_cast<std::size_t>(r) * columns + c;
                cellSame[cell * stateCount + state] = layer;
                CellLayers& here = cellLayers[cell];
                if (here.bestState == state) {
                    here.best = layer;
                } else if (layer > here.best) {
                    here.otherBest = here.best;
                    here.best = layer;
                    here.bestState = state;
                } else {
                    here.otherBest = std::max(here.otherBest, layer);
                }
            }
        }
    }
    // Layer by layer, texture by texture, each in drawing order.
    keyCounts.assign(static_cast<std::size_t>(layers) * stateCount + 1, 0);
    for (int i = 0; i < n; ++i) {
        ++keyCounts[static_cast<std::size_t>(layerOf[i]) * stateCount + stateOf[i] + 1];
    }
    for (std::size_t k = 1; k < keyCounts.size(); ++k) {
        keyCounts[k] += keyCounts[k - 1];
    }
    order.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        order[keyCounts[static_cast<std::size_t>(layerOf[i]) * stateCount + stateOf[i]]++] = i;
    }
}

void GeometryBatch::Draw(float pixelRatio, const BatchWindow* window) {
    if (pieces.empty()) {
        return;
    }
    if (window) {
        Regroup(*window);
    } else {
        order.resize(pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            order[i] = static_cast<int>(i);
        }
    }
    glPushAttrib(GL_TEXTURE_BIT | GL_LINE_BIT | GL_ENABLE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(static_cast<GLint>(components), GL_FLOAT, 0, vertices.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    glTexCoordPointer(2, GL_FLOAT, 0, st.data());
    glDisable(GL_TEXTURE_2D);
    float lineWidth = -1.0f;
    const Texture* applied = nullptr;
    const Piece* run = nullptr;
    firsts.clear();
    counts.clear();
    // Draws the ranges gathered for the run, in its line width and texture.
    const auto flush = [&] {
        if (firsts.empty()) {
            return;
        }
        if (run->type == GeometryPart::Lines && run->width != lineWidth) {
            lineWidth = run->width;
            glLineWidth(lineWidth * pixelRatio);
        }
        const Texture* texture = TextureOf(run->binding);
        if (texture != applied) {
            if (texture) {
                run->binding->Apply();
                if (!applied) {
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                }
            } else {
                glDisable(GL_TEXTURE_2D);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            applied = texture;
        }
        const GLenum mode = run->type == GeometryPart::Lines ? GL_LINES : GL_TRIANGLES;
        glMultiDrawArrays(mode, firsts.data(), counts.data(), static_cast<GLsizei>(firsts.size()));
        firsts.clear();
        counts.clear();
    };
    for (const int i : order) {
        const Piece& p = pieces[i];
        if (!run || p.type != run->type || p.width != run->width ||
            TextureOf(p.binding) != TextureOf(run->binding)) {
            flush();
            run = &p;
        }
        if (!firsts.empty() && firsts.back() + counts.back() == p.first) {
            counts.back() += p.count;
        } else {
            firsts.push_back(p.first);
            counts.push_back(p.count);
        }
    }
    flush();
    glPopClientAttrib();
    glPopAttrib();
}
