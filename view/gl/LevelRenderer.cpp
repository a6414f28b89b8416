#define GL_GLEXT_PROTOTYPES
#include "LevelRenderer.h"

#include "CdocMain.h"
#include "ClientPixels.h"
#include "DetailLevel.h"
#include "DrawnColour.h"
#include "EditController.h"
#include "Entity.h"
#include "GridDrawing.h"
#include "HandleLines.h"
#include "LevelExtent.h"
#include "ParallelChunks.h"
#include "PickTest.h"
#include "PixelLayer.h"
#include "SelectionOutlines.h"
#include "Tool.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kPivotColour = 0x408000;
constexpr int kMarkerSize = 6;
constexpr double kDiscRadius = 2.0;
constexpr int kDiscSlices = 10;
// Gathering the pixels of a zoomed-out frame is shared among threads when there are this many for
// each, handed out in runs (a hairline costs far more than a pixel).
constexpr std::size_t kPixelsPerThread = 16384;
constexpr std::size_t kMaxPixelThreads = 8;
constexpr std::size_t kRoadsPerThread = 2048;
constexpr std::size_t kPixelRun = 1024;
// An entity beyond the drawable range is a square this many pixels from its centre to its sides.
constexpr int kFarMarkerHalf = 4;
// How many entities a frame with a time budget draws between looks at the clock.
constexpr int kEntitiesPerCheck = 256;

// What a painter drawing over an earlier frame may have left behind; the fixed-function drawing below
// needs none of it.
void ResetState() {
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Texture enables belong to the active unit, so unit 0 is selected before GL_TEXTURE_2D is
    // switched off below.
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    // A generic attribute array left enabled would still be read by the next draw call, and array
    // 0 would take the place of the fixed-function vertex array.
    for (GLint i = 0; i < attributes; ++i) {
        glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_LINE_STIPPLE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glLineWidth(1.0f);
    // GL's default unpacking. A row length or skip left behind would make later texture uploads
    // read from the wrong places.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

bool GeometryHits(const EntityGeometry& g, const LevelWindowMap& map, const PickBox& box) {
    for (const GeometryPart& part : g.parts) {
        const float* v = g.xy.data() + 2 * part.first;
        if (part.type == GeometryPart::Triangles) {
            for (std::uint32_t i = 0; i + 2 < part.count + 0u; i += 3, v += 6) {
                if (TriangleHitsBox(map.ToWindow(v[0], v[1]), map.ToWindow(v[2], v[3]),
                                    map.ToWindow(v[4], v[5]), box)) {
                    return true;
                }
            }
        } else {
            const double width = part.pickWidth > 0.0f ? part.pickWidth : 1.0;
            for (std::uint32_t i = 0; i + 1 < part.count + 0u; i += 2, v += 4) {
                if (LineHitsBox(map.ToWindow(v[0], v[1]), map.ToWindow(v[2], v[3]), width, box)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The picking disc at p, seen along its axis: the 10-sided ring of radius 2 pixels that GLU's cylinder
// sides project to.
bool DiscHits(const Vector3& p, const LevelWindowMap& map, const PickBox& box) {
    WindowPoint ring[kDiscSlices + 1];
    const float r = static_cast<float>(kDiscRadius / map.zoom);
    for (int i = 0; i < kDiscSlices; ++i) {
        const float angle = static_cast<float>(2.0 * 3.14159265358979323846 * i / kDiscSlices);
        ring[i] = map.ToWindow(p.x + r * std::sin(angle), p.y + r * std::cos(angle));
    }
    ring[kDiscSlices] = ring[0];
    for (int i = 0; i < kDiscSlices; ++i) {
        if (LineHitsBox(ring[i], ring[i + 1], 0.0, box)) {
            return true;
        }
    }
    return false;
}

// Cuts the segment a-b to the rectangle from low to high; false when nothing of it lies there.
bool ClipSegment(WindowPoint& a, WindowPoint& b, WindowPoint low, WindowPoint high) {
    // Follows the segment as from + d t and narrows the range t0 to t1 at each of the four edges.
    // For a = (-5, 3), b = (15, 3) and a rectangle from 0 to 10 both ways, the left edge gives t0
    // = 5 / 20 = 0.25 and the right edge t1 = 15 / 20 = 0.75, leaving (0, 3) to (10, 3).
    const double d[2] = {b.x - a.x, b.y - a.y};
    const double from[2] = {a.x, a.y};
    const double lows[2] = {low.x, low.y};
    const double highs[2] = {high.x, high.y};
    double t0 = 0.0;
    double t1 = 1.0;
    for (int axis = 0; axis < 2; ++axis) {
        // Inside where (from + d t - low) >= 0 and (high - from - d t) >= 0.
        for (const double side : {1.0, -1.0}) {
            const double start = side > 0.0 ? from[axis] - lows[axis] : highs[axis] - from[axis];
            const double rate = d[axis] * side;
            // Infinite or undefined ends are refused here, as plotRoad turns the length of the
            // result into an int number of steps.
            if (!std::isfinite(start) || !std::isfinite(rate)) {
                return false;
            }
            // The segment runs parallel to this edge: it lies either wholly outside it, or the
            // edge sets no limit and there is nothing to divide by.
            if (rate == 0.0) {
                if (start < 0.0) {
                    return false;
                }
                continue;
            }
            const double t = -start / rate;
            // A positive rate means the segment enters across this edge, so t bounds the start; a
            // negative one means it leaves, so t bounds the end.
            if (rate > 0.0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
        }
    }
    if (t0 > t1) {
        return false;
    }
    // Both new ends are measured from the old a, which the next line overwrites.
    const WindowPoint start = a;
    a = {start.x + d[0] * t0, start.y + d[1] * t0};
    b = {start.x + d[0] * t1, start.y + d[1] * t1};
    return true;
}

// The client pixel at the centre of the marker of an entity beyond the drawable range: the pixel of its
// extent's centre, as far as the view reaches towards it, with the whole marker inside the view.
ClientPoint FarMarkerCentre(const ViewCamera& camera, const Entity& entity) {
    BoundingBox box;
    EntityExtent(entity, box);
    const ClientPoint at = camera.LevelToClientAnywhere(box.Centre());
    return {
        std::clamp(at.x, kFarMarkerHalf, std::max(kFarMarkerHalf, camera.clientWidth - 1 - kFarMarkerHalf)),
        std::clamp(at.y, kFarMarkerHalf, std::max(kFarMarkerHalf, camera.clientHeight - 1 - kFarMarkerHalf))};
}

} // namespace

void LevelRenderer::Render(const RenderFrame& frame, const CdocMain& document, MarkerState& markers,
                           OverlayCanvas* overlay) {
    const EditController* controller = EditController::Of(document);
    if (!controller) {
        return;
    }
    const ViewCamera& camera = frame.camera;
    const OrthoProjection& projection = camera.GetProjection();
    ResetState();
    const ViewViewport viewport = camera.GetViewport(frame.devicePixelRatio);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(projection.left, projection.right, projection.bottom, projection.top, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (rowCount > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, firstRow, viewport.width, rowCount);
    }
    const auto started = std::chrono::steady_clock::now();
    if (keepGeometry) {
        cache.Update(document);
    }
    const FrameKey key{&document,         cache.Changes(),    projection.left,     projection.right,
                       projection.bottom, projection.top,     camera.zoom,         frame.devicePixelRatio,
                       camera.gridStep,   camera.clientWidth, camera.clientHeight, frame.drawGrid,
                       reduceDetail};
    // A frame drawn in parts carries on over what its earlier parts drew while nothing has changed.
    const bool resuming = resume.active && keepGeometry && frameBudget > 0.0 && resume.key == key;
    const Resume from = resume;
    resume.active = false;
    // The same picture of the level as the kept one (only what is drawn over it may differ): it goes
    // back as it was, and only what lies over it is drawn.
    if (!resuming && keepImages && rowCount == 0 && keptKey == key &&
        kept.Holds(viewport.x, viewport.y, viewport.width, viewport.height) &&
        !(controller->GetMode() == ModeCreate && controller->GetCurrentEntity())) {
        const EntitySelection& now = OutlinedSelection(document);
        // XOR is its own inverse: the outlines of what left or joined the selection since turn the
        // kept outlined picture into this one, when they are fewer than the whole selection. Both
        // must outline the whole selection, not only what the list of the frame holds.
        if (frame.drawMarkers && outlinedKey == key && outlinedWhole &&
            drawList.Size() >= static_cast<std::size_t>(now.Count()) &&
            outlined.Holds(viewport.x, viewport.y, viewport.width, viewport.height)) {
            changedOutlines.clear();
            now.ForEachDifference(outlinedSelection,
                                  [&](int position) { changedOutlines.push_back(position); });
            if (changedOutlines.size() < static_cast<std::size_t>(now.Count())) {
                outlined.Restore();
                XorEntityOutlines(frame, document, changedOutlines);
                const std::optional<ClientPoint> cross = PivotCrossAt(frame, document);
                if (cross != outlinedCross) {
                    if (outlinedCross) {
                        XorPivotCross(frame, *outlinedCross);
                    }
                    if (cross) {
                        XorPivotCross(frame, *cross);
                    }
                }
                KeepOutlined(frame, document, key, true);
                DrawOverLevel(frame, document, markers, overlay, key, false);
                return;
            }
        }
        kept.Restore();
        DrawOverLevel(frame, document, markers, overlay, key, true);
        return;
    }

    const float ratio = static_cast<float>(frame.devicePixelRatio);
    const DrawnView view = ViewOf(frame);
    const DetailScale scale = ScaleOf(frame);
    if (!resuming) {
        farEntities.clear();
        if (keepGeometry) {
            cache.Query(view.area, scale, drawList, view);
        } else {
            ListEntities(document.Entities(), view.area, scale, drawList);
        }
    }
    // Zoomed out, pixels and hairlines go to GL as images, each under the entities drawn in full after
    // it: with a depth buffer one image holds a run of the drawing order, its places as depths.
    const bool layered = scale.reduce;
    const bool depth = layered && PixelLayer::HasDepth();
    glClearDepth(0.0);
    if (!resuming) {
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    }

    glPushMatrix();
    glScaled(camera.zoom, camera.zoom, 1.0);
    if (frame.drawGrid && !resuming) {
        DrawGrid(camera, ratio);
    }
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_GEQUAL);
        glDepthMask(GL_FALSE);
    }
    const UseTextureBinder useTextures(&textures);
    batch.Clear(layered);
    // Where the batch's pieces land, so that it may draw those of one texture together.
    const LevelWindowMap map = camera.WindowMap();
    BatchWindow window;
    const BatchWindow* windowKnown = nullptr;
    if (map.Shows()) {
        window = {map.zoom * map.scaleX,    -map.left * map.scaleX, map.zoom * map.scaleY,
                  -map.bottom * map.scaleY, camera.clientWidth,     camera.clientHeight};
        windowKnown = &window;
    }
    // A batch holds a copy of what it draws: drawn in parts, a frame takes no more memory than a part.
    // Each part is flushed, so that GL rasterises it on its own threads while the next is gathered,
    // and GL holds no more than two parts either.
    const auto drawBatch = [&] {
        batch.Draw(ratio, windowKnown);
        batch.Clear(layered);
    };
    const auto drawFull = [&](Entity& entity, const EntityGeometry& geometry, float z) {
        if (geometry.known) {
            batch.Add(geometry, DrawnBinding(entity), z);
            if (batch.VertexCount() >= kDrawPartVertices) {
                drawBatch();
                throttle.Part();
            }
            return;
        }
        drawBatch();
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, z);
        entity.Draw(0);
        glPopMatrix();
    };
    // The list from its end: the bottom of the drawing order is drawn first.
    const std::size_t count = drawList.Size();
    std::size_t drawn = resuming ? from.drawn : 0;
    std::size_t layerFirst = resuming ? from.layerFirst : 0;
    std::size_t layerLast = resuming ? from.layerLast : 0;
    int sinceCheck = 0;
    while (drawn < count) {
        if (frameBudget > 0.0 && keepGeometry && ++sinceCheck == kEntitiesPerCheck) {
            sinceCheck = 0;
            if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                    .count() >= frameBudget) {
                resume = {true, key, drawn, layerFirst, layerLast};
                break;
            }
        }
        if (layered && drawn >= layerLast) {
            // What came before goes to GL first: the image lies over it.
            drawBatch();
            if (drawn > 0 && depth) {
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            layerFirst = drawn;
            layerLast = LayerEnd(drawn, depth);
            DrawLayer(frame, document, layerFirst, layerLast, depth);
        }
        const std::size_t i = count - 1 - drawn;
        const DrawClass kind = drawList.Class(i);
        if (kind == DrawClass::Full) {
            const float z =
                depth ? PixelLayer::EyeZ(static_cast<std::uint32_t>(drawn - layerFirst + 1)) : 0.0f;
            Entity& entity = ItemEntity(document, i);
            const EntityGeometry* geometry = &scratch;
            if (keepGeometry) {
                geometry = &cache.GeometryAt(static_cast<int>(drawList.Position(i)));
            } else {
                BuildEntityGeometry(entity, scratch, view);
            }
            drawFull(entity, *geometry, z);
            // Geometry without bounds is empty or not finite: only then may it lie beyond the range.
            if (!geometry->hasBounds && OutsideDrawableRange(entity)) {
                farEntities.push_back(&entity);
            }
        } else if (kind == DrawClass::Hairline && OutsideDrawableRange(ItemEntity(document, i))) {
            farEntities.push_back(&ItemEntity(document, i));
        }
        ++drawn;
    }
    const auto endEntities = [&] {
        batch.Draw(ratio, windowKnown);
        throttle.Release();
        glPopMatrix();
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    };
    if (resume.active) {
        // The rest, the entity being created, the markers and the overlay come with the next parts.
        endEntities();
        markers.markerShown = false;
        return;
    }
    Entity* current = controller->GetCurrentEntity();
    const EditMode mode = controller->GetMode();
    if (mode == ModeCreate && current) {
        // Over everything, the last layer's pixels too.
        const float z = depth ? PixelLayer::EyeZ(static_cast<std::uint32_t>(count - layerFirst + 1)) : 0.0f;
        if (scale.reduce && IsHairlineRoad(*current, scale.hairline)) {
            BuildRoadCentreLine(*current, scale.hairline, centreLine);
            batch.Add(centreLine, nullptr, z);
        } else {
            BuildEntityGeometry(*current, scratch, view);
            drawFull(*current, scratch, z);
        }
    }
    endEntities();
    DrawFarMarkers(frame);
    if (keepImages && rowCount == 0 && !(mode == ModeCreate && current)) {
        // Only a picture drawn twice over is kept: while a drag changes the level every frame, none is.
        if (lastFinished && lastKey == key) {
            kept.Keep(viewport.x, viewport.y, viewport.width, viewport.height);
            keptKey = key;
        }
        lastKey = key;
        lastFinished = true;
    }
    DrawOverLevel(frame, document, markers, overlay, key, true);
}

void LevelRenderer::KeepOutlined(const RenderFrame& frame, const CdocMain& document, const FrameKey& key,
                                 bool whole) {
    const ViewViewport viewport = frame.camera.GetViewport(frame.devicePixelRatio);
    outlined.Keep(viewport.x, viewport.y, viewport.width, viewport.height);
    outlinedKey = key;
    outlinedSelection = OutlinedSelection(document);
    outlinedCross = PivotCrossAt(frame, document);
    outlinedWhole = whole;
}

void LevelRenderer::DrawOverLevel(const RenderFrame& frame, const CdocMain& document, MarkerState& markers,
                                  OverlayCanvas* overlay, const FrameKey& key, bool outlines) {
    const EditController* controller = EditController::Of(document);
    Entity* current = controller->GetCurrentEntity();
    const EditMode mode = controller->GetMode();
    if (frame.drawMarkers && outlines) {
        const bool whole = DrawSelectionOutlines(frame, document, drawList);
        // Over the kept picture of the level, before the markers and the overlay.
        if (keepImages && rowCount == 0 && keptKey == key && !(mode == ModeCreate && current)) {
            KeepOutlined(frame, document, key, whole);
        }
    }
    bool forget = true;
    if (frame.drawMarkers && current) {
        // The curve tool shows which handles belong to which joint, under the point markers.
        if (controller->ShowsHandleLines()) {
            DrawHandleLines(frame, *current, rowCount > 0);
        }
        DrawPointMarkers(frame, current->Points(), kWhite);
        if (mode != ModeCreate) {
            DrawPointMarker(frame, markers, current->GetPivot(), kPivotColour);
        }
        if (current->GetPointCount() == 0) {
            // The new frame has already replaced the old mouse marker.
            markers.markerShown = false;
            DrawMarker(frame, markers, frame.mouseMarkerPoint, true, kWhite);
            forget = false;
        }
    }
    if (Tool* tool = controller->GetTool(); tool && overlay) {
        tool->DrawOverlay(*overlay);
    }
    if (forget) {
        markers.markerShown = false;
    }
}

Entity& LevelRenderer::ItemEntity(const CdocMain& document, std::size_t i) const {
    const std::uint32_t position = drawList.Position(i);
    return keepGeometry ? cache.EntityAt(static_cast<int>(position)) : *document.Entities()[position];
}

GeometryReach LevelRenderer::ItemReach(const CdocMain& document, std::size_t i) const {
    return keepGeometry ? cache.ReachAt(static_cast<int>(drawList.Position(i)))
                        : ReachOf(ItemEntity(document, i));
}

std::size_t LevelRenderer::LayerEnd(std::size_t first, bool depth) const {
    const std::size_t count = drawList.Size();
    if (depth) {
        // One rank is left for the entity being created.
        return first + std::min<std::size_t>(count - first, PixelLayer::kMaxRank - 1);
    }
    // Without depth an image can only lie under what follows it: its pixels and hairlines, then what
    // is drawn in full up to the next of them.
    std::size_t k = first;
    while (k < count && drawList.Class(count - 1 - k) != DrawClass::Full) {
        ++k;
    }
    while (k < count && drawList.Class(count - 1 - k) == DrawClass::Full) {
        ++k;
    }
    return k;
}

void LevelRenderer::DrawLayer(const RenderFrame& frame, const CdocMain& document, std::size_t first,
                              std::size_t last, bool depth) {
    const ViewCamera& camera = frame.camera;
    const ViewViewport viewport = camera.GetViewport(frame.devicePixelRatio);
    const int bottom = rowCount > 0 ? firstRow : 0;
    layer.Begin(0, bottom, viewport.width, rowCount > 0 ? rowCount : viewport.height);
    const LevelWindowMap map = camera.WindowMap();
    const double hairline = ScaleOf(frame).hairline;
    const double ratio = frame.devicePixelRatio;
    // The pixel that holds the centre, as a pick finds it; on a screen with more physical pixels than
    // logical ones, the physical pixels whose centres lie in it.
    const auto plotWindow = [&](const WindowPoint& at, std::uint32_t rank) {
        if (!(std::abs(at.x) < 1e9 && std::abs(at.y) < 1e9)) {
            return;
        }
        const double x = std::floor(at.x);
        const double y = std::floor(at.y);
        if (ratio == 1.0) {
            layer.Plot(static_cast<int>(x), static_cast<int>(y), rank);
            return;
        }
        const int x0 = static_cast<int>(std::ceil(x * ratio - 0.5));
        const int x1 = static_cast<int>(std::ceil((x + 1.0) * ratio - 0.5));
        const int y0 = static_cast<int>(std::ceil(y * ratio - 0.5));
        const int y1 = static_cast<int>(std::ceil((y + 1.0) * ratio - 0.5));
        for (int py = y0; py < y1; ++py) {
            for (int px = x0; px < x1; ++px) {
                layer.Plot(px, py, rank);
            }
        }
    };
    // A hairline road is the pixels its centre line passes through, a pixel a step along it.
    const WindowPoint corner{camera.clientWidth + 1.0, camera.clientHeight + 1.0};
    const auto plotRoad = [&](const Entity& road, EntityGeometry& line, std::uint32_t rank) {
        BuildRoadCentreLine(road, hairline, line);
        for (std::size_t v = 0; v + 3 < line.xy.size(); v += 4) {
            WindowPoint a = map.ToWindow(line.xy[v], line.xy[v + 1]);
            WindowPoint b = map.ToWindow(line.xy[v + 2], line.xy[v + 3]);
            if (!ClipSegment(a, b, {-1.0, -1.0}, corner)) {
                continue;
            }
            const int steps = static_cast<int>(std::ceil(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))));
            for (int i = 0; i <= steps; ++i) {
                const double t = steps > 0 ? static_cast<double>(i) / steps : 0.0;
                plotWindow({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, rank);
            }
        }
    };
    const std::size_t count = drawList.Size();
    // Item k from the bottom of the drawing order, which has rank k - first + 1 in the image.
    const auto itemOf = [count](std::size_t k) { return count - 1 - k; };
    std::size_t pixels = 0;
    std::size_t hairlines = 0;
    for (std::size_t k = first; k < last; ++k) {
        const DrawClass kind = drawList.Class(itemOf(k));
        pixels += kind == DrawClass::Pixel;
        hairlines += kind == DrawClass::Hairline;
    }
    const std::size_t threads = std::max(ChunkCount(pixels, kPixelsPerThread, kMaxPixelThreads),
                                         ChunkCount(hairlines, kRoadsPerThread, kMaxPixelThreads));
    roadLines.resize(threads);
    // The colours by rank, found once an item rather than once a pixel.
    rankColours.resize(last - first);
    ForEachRun(threads, last - first, kPixelRun, [&](std::size_t thread, std::size_t from, std::size_t to) {
        for (std::size_t k = first + from; k < first + to; ++k) {
            const std::size_t i = itemOf(k);
            const auto rank = static_cast<std::uint32_t>(k - first + 1);
            const DrawClass kind = drawList.Class(i);
            if (kind == DrawClass::Full) {
                continue;
            }
            rankColours[rank - 1] = keepGeometry ? cache.ColourAt(static_cast<int>(drawList.Position(i)))
                                                 : PackedColour(ItemEntity(document, i).GetColour());
            if (kind == DrawClass::Pixel) {
                const Vector3 centre = ItemReach(document, i).bounds.Centre();
                plotWindow(map.ToWindow(static_cast<float>(centre.x), static_cast<float>(centre.y)), rank);
            } else {
                plotRoad(ItemEntity(document, i), roadLines[thread], rank);
            }
        }
    });
    layer.Draw([&](std::uint32_t rank) { return rankColours[rank - 1]; }, depth);
}

int LevelRenderer::Pick(const RenderFrame& frame, const CdocMain& document, ClientPoint point,
                        std::vector<unsigned>& hits) {
    hits.clear();
    const EditController* controller = EditController::Of(document);
    const ViewCamera& camera = frame.camera;
    const LevelWindowMap map = camera.WindowMap();
    if (!controller || camera.clientWidth <= 0 || camera.clientHeight <= 0 || !map.Shows()) {
        return 0;
    }
    cache.Update(document);
    const double cx = point.x;
    const double cy = camera.clientHeight - point.y;
    const PickBox box{cx - 1.0, cy - 1.0, cx + 1.0, cy + 1.0};
    const Vector3 low = map.ToLevel({box.x0, box.y0});
    const Vector3 high = map.ToLevel({box.x1, box.y1});
    BoundingBox area;
    area.Set(low.x, low.y, high.x, high.y);

    document.RenumberStaleIndices();
    Entity* current = controller->GetCurrentEntity();
    const EditMode mode = controller->GetMode();
    // The last thing drawn first: the selection's discs, then the entity being created, then the list
    // from its top.
    if (mode != ModeCreate && current) {
        bool hit = DiscHits(current->GetPivot(), map, box);
        for (int i = 0; !hit && i < current->GetPointCount(); ++i) {
            hit = DiscHits(current->GetPoint(i), map, box);
        }
        if (hit) {
            hits.push_back(static_cast<unsigned>(current->pickIndex.value));
        }
    }
    // The geometry the frames of this view draw, kept for them.
    const DrawnView view = ViewOf(frame);
    if (mode == ModeCreate && current) {
        BuildEntityGeometry(*current, scratch, view);
        if (GeometryHits(scratch, map, box)) {
            hits.push_back(static_cast<unsigned>(current->pickIndex.value));
        }
    }
    const DetailScale scale = ScaleOf(frame);
    cache.Query(area, scale, pickList, view);
    // The markers of what lies beyond the drawable range are drawn over the list, the top one last.
    std::size_t markersEnd = hits.size();
    const auto markerHit = [&](const Entity& entity) {
        if (!OutsideDrawableRange(entity)) {
            return false;
        }
        const ClientPoint c = FarMarkerCentre(camera, entity);
        const double x0 = c.x - kFarMarkerHalf;
        const double top = camera.clientHeight - (c.y - kFarMarkerHalf);
        const double y0 = top - (2 * kFarMarkerHalf + 1);
        if (x0 < box.x1 && x0 + 2 * kFarMarkerHalf + 1 > box.x0 && y0 < box.y1 && top > box.y0) {
            hits.insert(hits.begin() + static_cast<std::ptrdiff_t>(markersEnd++),
                        static_cast<unsigned>(entity.pickIndex.value));
        }
        return true;
    };
    for (std::size_t i = 0; i < pickList.Size(); ++i) {
        const auto position = static_cast<int>(pickList.Position(i));
        if (pickList.Class(i) != DrawClass::Pixel && !cache.ReachAt(position).bounded &&
            markerHit(cache.EntityAt(position))) {
            continue;
        }
        if (ListedHits(pickList, i, map, box, scale)) {
            hits.push_back(static_cast<unsigned>(cache.EntityAt(position).pickIndex.value));
        }
    }
    return static_cast<int>(hits.size());
}

bool LevelRenderer::ListedHits(const DrawList& list, std::size_t i, const LevelWindowMap& map,
                               const PickBox& box, const DetailScale& scale) {
    const auto position = static_cast<int>(list.Position(i));
    // As the frame draws them: what is a pixel is the pixel that holds its centre.
    switch (list.Class(i)) {
    case DrawClass::Pixel: {
        const Vector3 c = cache.ReachAt(position).bounds.Centre();
        const WindowPoint at = map.ToWindow(static_cast<float>(c.x), static_cast<float>(c.y));
        const double x = std::floor(at.x);
        const double y = std::floor(at.y);
        return x < box.x1 && x + 1.0 > box.x0 && y < box.y1 && y + 1.0 > box.y0;
    }
    case DrawClass::Hairline:
        BuildRoadCentreLine(cache.EntityAt(position), scale.hairline, centreLine);
        return GeometryHits(centreLine, map, box);
    case DrawClass::Full:
        return GeometryHits(cache.GeometryAt(position), map, box);
    }
    return false;
}

bool LevelRenderer::QueryRectangle(const RenderFrame& frame, const CdocMain& document, const PickBox& box,
                                   BoundingBox& area) {
    const ViewCamera& camera = frame.camera;
    const LevelWindowMap map = camera.WindowMap();
    if (camera.clientWidth <= 0 || camera.clientHeight <= 0 || !map.Shows()) {
        return false;
    }
    cache.Update(document);
    const Vector3 low = map.ToLevel({box.x0, box.y0});
    const Vector3 high = map.ToLevel({box.x1, box.y1});
    area.Set(std::min(low.x, high.x), std::min(low.y, high.y), std::max(low.x, high.x),
             std::max(low.y, high.y));
    cache.Query(area, ScaleOf(frame), pickList, ViewOf(frame));
    return true;
}

void LevelRenderer::EntitiesNear(const RenderFrame& frame, const CdocMain& document, ClientPoint point,
                                 std::vector<int>& out) {
    out.clear();
    const double cx = point.x;
    const double cy = frame.camera.clientHeight - point.y;
    BoundingBox area;
    if (!QueryRectangle(frame, document, {cx - 1.0, cy - 1.0, cx + 1.0, cy + 1.0}, area)) {
        return;
    }
    for (std::size_t i = 0; i < pickList.Size(); ++i) {
        out.push_back(static_cast<int>(pickList.Position(i)));
    }
}

void LevelRenderer::EntitiesInRectangle(const RenderFrame& frame, const CdocMain& document, ClientPoint a,
                                        ClientPoint b, bool crossing, std::vector<int>& out) {
    out.clear();
    const int height = frame.camera.clientHeight;
    // The pixels the outline covers and those within it.
    const PickBox box{
        static_cast<double>(std::min(a.x, b.x)), static_cast<double>(height - std::max(a.y, b.y) - 1),
        static_cast<double>(std::max(a.x, b.x) + 1), static_cast<double>(height - std::min(a.y, b.y))};
    BoundingBox area;
    if (!QueryRectangle(frame, document, box, area)) {
        return;
    }
    const LevelWindowMap map = frame.camera.WindowMap();
    const DetailScale scale = ScaleOf(frame);
    for (std::size_t i = 0; i < pickList.Size(); ++i) {
        const auto position = static_cast<int>(pickList.Position(i));
        // Where the control points reach holds the picture and the extent: wholly inside, it is taken
        // either way.
        const BoundingBox& reach = cache.ReachAt(position).bounds;
        bool taken = area.left <= reach.left && reach.right <= area.right && area.bottom <= reach.bottom &&
                     reach.top <= area.top;
        BoundingBox extent;
        if (!taken && crossing) {
            taken = ListedHits(pickList, i, map, box, scale);
        } else if (!taken && EntityExtent(cache.EntityAt(position), extent)) {
            taken = area.left <= extent.left && extent.right <= area.right && area.bottom <= extent.bottom &&
                    extent.top <= area.top;
        }
        if (taken) {
            out.push_back(position);
        }
    }
}

void LevelRenderer::DrawFarMarkers(const RenderFrame& frame) const {
    if (farEntities.empty()) {
        return;
    }
    const ViewCamera& camera = frame.camera;
    BeginClientPixels(frame, rowCount > 0);
    // A white frame around the entity's own colour, so that it shows on any ground.
    for (const Entity* entity : farEntities) {
        const ClientPoint c = FarMarkerCentre(camera, *entity);
        glColor3ub(255, 255, 255);
        glRecti(c.x - kFarMarkerHalf, c.y - kFarMarkerHalf, c.x + kFarMarkerHalf + 1,
                c.y + kFarMarkerHalf + 1);
        const std::uint32_t colour = PackedColour(entity->GetColour());
        glColor4ubv(reinterpret_cast<const GLubyte*>(&colour));
        glRecti(c.x - kFarMarkerHalf + 1, c.y - kFarMarkerHalf + 1, c.x + kFarMarkerHalf,
                c.y + kFarMarkerHalf);
    }
    EndClientPixels();
}

void LevelRenderer::PrepareContext() {
    if (contextPrepared) {
        return;
    }
    contextPrepared = true;
    if (PixelLayer::HasDepth()) {
        PixelLayer::Prepare();
    }
}

void LevelRenderer::ReleaseContext() {
    contextPrepared = false;
    throttle.Release();
    textures.Release();
    layer.Release();
    kept.Release();
    outlined.Release();
    lastFinished = false;
}

double LevelRenderer::PixelsPerLevelUnit(const RenderFrame& frame) {
    const LevelWindowMap map = frame.camera.WindowMap();
    const double pixels = std::max(map.scaleX, map.scaleY) * map.zoom * frame.devicePixelRatio;
    return std::isfinite(pixels) && pixels > 0.0 ? pixels : 0.0;
}

DetailScale LevelRenderer::ScaleOf(const RenderFrame& frame) const {
    const LevelWindowMap map = frame.camera.WindowMap();
    DetailScale scale;
    scale.unitsX = map.UnitsPerPixelX();
    scale.unitsY = map.UnitsPerPixelY();
    scale.hairline = std::min(scale.unitsX, scale.unitsY);
    scale.reduce = reduceDetail && frame.camera.PixelsPerUnit() < 1.0;
    return scale;
}

DrawnView LevelRenderer::ViewOf(const RenderFrame& frame) const {
    const ViewCamera& camera = frame.camera;
    const LevelWindowMap map = camera.WindowMap();
    DrawnView view;
    view.area = map.Shown();
    const ViewViewport viewport = camera.GetViewport(frame.devicePixelRatio);
    if (rowCount > 0 && viewport.height > 0) {
        const double rowUnits = (map.top - map.bottom) / map.zoom / viewport.height;
        view.area.bottom = map.bottom / map.zoom + firstRow * rowUnits;
        view.area.top = view.area.bottom + rowCount * rowUnits;
    }
    view.pixelsPerUnit = PixelsPerLevelUnit(frame);
    return view;
}

Entity* LevelRenderer::PickEntity(const RenderFrame& frame, const CdocMain& document, ClientPoint point) {
    std::vector<unsigned> hits;
    if (Pick(frame, document, point, hits) < 1) {
        return nullptr;
    }
    return document.GetEntityAt(static_cast<int>(hits.front()));
}
void LevelRenderer::DrawMarker(const RenderFrame& frame, MarkerState& markers, ClientPoint point,
                               bool remember, unsigned colour) const {
    const ClientPoint origin{point.x - kMarkerSize / 2, point.y - kMarkerSize / 2};
    std::vector<ClientPoint> origins;
    if (remember && markers.markerShown) {
        origins.push_back(markers.markerOrigin);
    }
    origins.push_back(origin);
    XorMarkers(frame, origins, colour);
    if (remember) {
        markers.markerOrigin = origin;
        markers.markerShown = true;
    }
}

void LevelRenderer::XorMarkers(const RenderFrame& frame, const std::vector<ClientPoint>& origins,
                               unsigned colour) const {
    if (colour == 0) {
        colour = kWhite;
    }
    const ViewViewport viewport = frame.camera.GetViewport(frame.devicePixelRatio);
    const int width = viewport.width;
    const int height = viewport.height;
    const double ratio = frame.devicePixelRatio;
    const int size = static_cast<int>(std::lround(kMarkerSize * ratio));
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // A frame drawn in bands of rows XORs each marker into its own rows only, so that the bands
    // together show it once.
    if (rowCount > 0) {
        glEnable(GL_SCISSOR_TEST);
    }
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    // Alpha stays: an XOR there would make the window see-through where a marker lies.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor3ub(static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8),
               static_cast<GLubyte>(colour));
    for (const ClientPoint& topLeft : origins) {
        const int x = static_cast<int>(std::lround(topLeft.x * ratio));
        const int y = height - static_cast<int>(std::lround(topLeft.y * ratio));
        glRecti(x, y - size, x + size, y);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void LevelRenderer::DrawPointMarkers(const RenderFrame& frame, const std::vector<Vector3>& positions,
                                     unsigned colour) const {
    // One set-up for all: a road of many segments has hundreds of thousands of points in view.
    std::vector<ClientPoint> origins;
    for (const Vector3& position : positions) {
        if (ClientPoint point; frame.camera.LevelToClient(position, point)) {
            origins.push_back({point.x - kMarkerSize / 2, point.y - kMarkerSize / 2});
        }
    }
    if (!origins.empty()) {
        XorMarkers(frame, origins, colour);
    }
}

void LevelRenderer::DrawPointMarker(const RenderFrame& frame, MarkerState& markers, const Vector3& position,
                                    unsigned colour) const {
    ClientPoint point;
    // A position the camera cannot map to the client area gets no marker. The square is not
    // remembered, so it stays until the next frame clears it.
    if (frame.camera.LevelToClient(position, point)) {
        DrawMarker(frame, markers, point, false, colour);
    }
}
