#pragma once

#include "ContextTextures.h"
#include "DetailLevel.h"
#include "DrawList.h"
#include "DrawThrottle.h"
#include "EntitySelection.h"
#include "GeometryBatch.h"
#include "KeptImage.h"
#include "PickTest.h"
#include "PixelLayer.h"
#include "RenderCache.h"
#include "RenderFrame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CdocMain;
class Entity;
class OverlayCanvas;

// The drawing of one level view into its GL context: the frame (clear, grid, entities in drawing order,
// the entity being created), the XOR markers after it and the live tool's overlay, and picking. It keeps
// the level's geometry between frames and the context's texture objects.
class LevelRenderer {
public:
    LevelRenderer() = default;
    LevelRenderer(const LevelRenderer&) = delete;
    LevelRenderer& operator=(const LevelRenderer&) = delete;

    // One normal pass into the current context's framebuffer, then the markers (with drawMarkers) and,
    // when overlay is given and the controller has a live tool, the tool's overlay. Nothing at all for a
    // document without a controller.
    void Render(const RenderFrame& frame, const CdocMain& document, MarkerState& markers,
                OverlayCanvas* overlay = nullptr);

    // The pick names (pick index values) of everything drawn under the 2 by 2 pixel square around the
    // client point, the one drawn last first: the selection's discs count as drawn after everything
    // else. Returns how many were found.
    int Pick(const RenderFrame& frame, const CdocMain& document, ClientPoint point,
             std::vector<unsigned>& hits);
    // The document's entity named by the first pick name, or null.
    Entity* PickEntity(const RenderFrame& frame, const CdocMain& document, ClientPoint point);
    // The positions, in drawing order, of the entities whose picture may reach the 2 by 2 pixel square
    // around the client point: all that a pick there looks at, found through the cells of the index.
    void EntitiesNear(const RenderFrame& frame, const CdocMain& document, ClientPoint point,
                      std::vector<int>& out);
    // The positions, in drawing order, of the entities a selection rectangle with the client corners a
    // and b (its outline's pixels, either way round) takes: with crossing, those whose picture as the
    // frame draws it reaches the rectangle; otherwise those whose whole extent (EntityExtent) lies in it.
    void EntitiesInRectangle(const RenderFrame& frame, const CdocMain& document, ClientPoint a, ClientPoint b,
                             bool crossing, std::vector<int>& out);

    // XORs the 6 by 6 marker at a client point (colour 0xRRGGBB) into the current framebuffer; with
    // remember, the remembered mouse marker is XORed away first and this one is remembered.
    void DrawMarker(const RenderFrame& frame, MarkerState& markers, ClientPoint point, bool remember,
                    unsigned colour) const;
    // Moves the mouse marker to point without a new frame.
    void MoveMouseMarker(const RenderFrame& frame, MarkerState& markers, ClientPoint point) const {
        DrawMarker(frame, markers, point, true, 0xFFFFFF);
    }

    // With keep (the default) the level's geometry is kept between frames and passes; without, a frame
    // lists what it draws afresh, builds each entity's geometry as it draws it and keeps none after,
    // as suits a single frame of a large level. No frame or pick changes an entity (what a tree's own
    // Draw stores is Tree::FollowRadius's), so renderers of one level may draw on several threads at
    // once.
    void KeepGeometry(bool keep) { keepGeometry = keep; }
    // Draws only the rows first .. first + count - 1 (physical pixels from the bottom) of each frame, and
    // only the entities that reach them; a count of 0 draws every row.
    void LimitToRows(int first, int count) {
        firstRow = first;
        rowCount = count;
    }

    // Physical pixels per level unit in frame, the larger of the two directions: the size geometry is
    // kept at (a tree's ring keeps no more points than its circumference has pixels). It reads the
    // camera's one mapping (ViewCamera::WindowMap), as everything here does.
    static double PixelsPerLevelUnit(const RenderFrame& frame);
    // With reduce (the default), a view zoomed out below one pixel a level unit draws what is
    // smaller than a pixel as that pixel and roads narrower than a pixel as one-pixel lines (see
    // DetailLevel); without, everything is drawn in full at any zoom. Picks follow the frames.
    void ReduceDetail(bool reduce) { reduceDetail = reduce; }

    // With a budget (milliseconds; 0, the default, has none), a frame of a view that keeps its
    // geometry stops drawing entities once the budget is spent since it began, and Drawing() is true:
    // the next Render of the same frame (the same view of the same, unchanged level) carries on over
    // what is in the framebuffer, and so on until one finishes it, with the entity being created, the
    // markers and the overlay. Anything else starts the frame afresh. The finished picture is the one a
    // frame without a budget draws.
    void LimitFrameTime(double milliseconds) { frameBudget = milliseconds; }
    bool Drawing() const { return resume.active; }
    // With keep (off by default), a view that keeps its geometry and draws all its rows keeps the
    // picture of its level (before the selection outlines, the markers and the overlay) once it has
    // drawn the same picture twice, and a frame of that same picture puts it back instead of drawing
    // the level again: a selection that changes while nothing else does costs only its outlines. A
    // frame that shows the entity being created is always drawn in full.
    void KeepImages(bool keep) { keepImages = keep; }

    ContextTextures& Textures() { return textures; }
    // Drops everything that belongs to the current GL context: call it while the context is still
    // current, before it is destroyed.
    void ReleaseContext();
    // Has GL prepare, once a context, what zoomed-out frames need of it (about 40 ms with Mesa's
    // software renderer), so that the first of them takes no longer than the rest. It draws nothing
    // that a frame does not clear; call it with the context current and able to draw.
    void PrepareContext();

    // The level area a frame of the view draws (its rows only, when limited) and its scale.
    DrawnView ViewOf(const RenderFrame& frame) const;

private:
    // Whether the item i of list, which holds what may reach box (window pixels), has its picture
    // there as the frame draws it.
    bool ListedHits(const DrawList& list, std::size_t i, const LevelWindowMap& map, const PickBox& box,
                    const DetailScale& scale);
    // Lists in pickList what may reach box (window pixels), the level area of which goes to area; false
    // when the view shows nothing.
    bool QueryRectangle(const RenderFrame& frame, const CdocMain& document, const PickBox& box,
                        BoundingBox& area);
    DetailScale ScaleOf(const RenderFrame& frame) const;
    // Draws the pixels and hairlines of the list's items drawn from first to last (counted from the
    // bottom of the drawing order) as one image, each at its rank from the first.
    void DrawLayer(const RenderFrame& frame, const CdocMain& document, std::size_t first, std::size_t last,
                   bool depth);
    // Where the run of the list drawn from first ends that one layer can hold: as many ranks as the
    // depth buffer keeps apart or, without one, up to the first pixel after an entity drawn in full.
    std::size_t LayerEnd(std::size_t first, bool depth) const;
    // The entity the list's item i names, and where it may reach.
    Entity& ItemEntity(const CdocMain& document, std::size_t i) const;
    GeometryReach ItemReach(const CdocMain& document, std::size_t i) const;
    // Draws the frame's entities beyond the drawable range as markers at the view's edge, or where they
    // lie when that is in view.
    void DrawFarMarkers(const RenderFrame& frame) const;
    void DrawPointMarker(const RenderFrame& frame, MarkerState& markers, const Vector3& position,
                         unsigned colour) const;
    // The markers of the positions in view, in one go.
    void DrawPointMarkers(const RenderFrame& frame, const std::vector<Vector3>& positions,
                          unsigned colour) const;
    // XORs a 6 by 6 marker at each client point, given as its top left corner.
    void XorMarkers(const RenderFrame& frame, const std::vector<ClientPoint>& origins, unsigned colour) const;

    // What a frame is drawn from, as far as its parts must share it.
    struct FrameKey {
        const CdocMain* document = nullptr;
        std::uint64_t changes = 0;
        double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0, zoom = 0.0, ratio = 0.0, gridStep = 0.0;
        int width = 0, height = 0;
        bool grid = false;
        bool reduce = false;
        bool operator==(const FrameKey&) const = default;
    };
    // Where an unfinished frame carries on: how many items of the list it has drawn, and the run of
    // them its last layer holds.
    struct Resume {
        bool active = false;
        FrameKey key;
        std::size_t drawn = 0;
        std::size_t layerFirst = 0;
        std::size_t layerLast = 0;
    };

    // What goes over the level's picture of key: the selection outlines (with outlines), the markers
    // and the overlay.
    void DrawOverLevel(const RenderFrame& frame, const CdocMain& document, MarkerState& markers,
                       OverlayCanvas* overlay, const FrameKey& key, bool outlines);
    // Keeps the framebuffer as the kept picture of key with the document's selection outlined (whole:
    // all of it, not only what the frame's list holds).
    void KeepOutlined(const RenderFrame& frame, const CdocMain& document, const FrameKey& key, bool whole);

    bool keepGeometry = true;
    bool contextPrepared = false;
    double frameBudget = 0.0;
    Resume resume;
    bool keepImages = false;
    KeptImage kept;
    // What the kept image shows, and what the last finished frame drew.
    FrameKey keptKey;
    FrameKey lastKey;
    // The kept picture with the outlines of a selection over it, and what they show.
    KeptImage outlined;
    FrameKey outlinedKey;
    EntitySelection outlinedSelection;
    std::optional<ClientPoint> outlinedCross;
    bool outlinedWhole = false;
    std::vector<int> changedOutlines;
    bool lastFinished = false;
    bool reduceDetail = true;
    int firstRow = 0;
    int rowCount = 0;
    RenderCache cache;
    ContextTextures textures;
    PixelLayer layer;
    GeometryBatch batch;
    DrawThrottle throttle;
    EntityGeometry scratch;
    EntityGeometry centreLine;
    // What the frame draws, and what a pick tests (picks may come between the parts of a frame).
    DrawList drawList;
    DrawList pickList;
    // The entities of the frame that lie beyond the drawable range.
    std::vector<const Entity*> farEntities;
    // A centre line for each thread that plots hairlines into the layer.
    std::vector<EntityGeometry> roadLines;
    std::vector<std::uint32_t> rankColours;
};
