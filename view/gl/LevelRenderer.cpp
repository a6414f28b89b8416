#define GL_GLEXT_PROTOTYPES
#include "LevelRenderer.h"

#include "CdocMain.h"
#include "DetailLevel.h"
#include "EditController.h"
#include "Entity.h"
#include "GridDrawing.h"
#include "ParallelChunks.h"
#include "PickTest.h"
#include "PixelLayer.h"
#include "SelectionOutlines.h"
#include "Tool.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <unordered_set>

namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kPivotColour = 0x408000;
constexpr int kMarkerSize = 6;
constexpr double kDiscRadius = 2.0;
constexpr int kDiscSlices = 10;
// How many vertices a frame gathers before it draws them.
constexpr std::size_t kBatchVertices = 1 << 18;
// How many a frame that keeps its geometry gathers, at most, before it draws what it drew as pixels.
constexpr std::size_t kPixelBatchVertices = 1 << 16;
// Gathering the pixels of a zoomed-out frame is shared among threads when there are this many for each.
constexpr std::size_t kPixelsPerThread = 16384;
constexpr std::size_t kMaxPixelThreads = 8;
constexpr std::size_t kRoadsPerThread = 2048;
// How many entities a frame with a time budget draws between looks at the clock.
constexpr int kEntitiesPerCheck = 256;

// What a painter drawing over an earlier frame may have left behind; the fixed-function drawing below
// needs none of it.
void ResetState() {
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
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
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

// Level positions to window pixels (origin bottom left) of the frame's projection.
struct WindowMap {
    explicit WindowMap(const ViewCamera& camera)
        : zoom(camera.zoom), left(camera.GetProjection().left), bottom(camera.GetProjection().bottom),
          sx(camera.clientWidth / (camera.GetProjection().right - left)),
          sy(camera.clientHeight / (camera.GetProjection().top - bottom)) {}
    WindowPoint operator()(double x, double y) const {
        return {(zoom * x - left) * sx, (zoom * y - bottom) * sy};
    }
    double zoom, left, bottom, sx, sy;
};

bool GeometryHits(const EntityGeometry& g, const WindowMap& map, const PickBox& box) {
    for (const GeometryPart& part : g.parts) {
        const float* v = g.xy.data() + 2 * part.first;
        if (part.type == GeometryPart::Triangles) {
            for (std::uint32_t i = 0; i + 2 < part.count + 0u; i += 3, v += 6) {
                if (TriangleHitsBox(map(v[0], v[1]), map(v[2], v[3]), map(v[4], v[5]), box)) {
                    return true;
                }
            }
        } else {
            const double width = part.pickWidth > 0.0f ? part.pickWidth : 1.0;
            for (std::uint32_t i = 0; i + 1 < part.count + 0u; i += 2, v += 4) {
                if (LineHitsBox(map(v[0], v[1]), map(v[2], v[3]), width, box)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The picking disc at p, seen along its axis: the 10-sided ring of radius 2 pixels that GLU's cylinder
// sides project to.
bool DiscHits(const Vector3& p, const WindowMap& map, const PickBox& box) {
    WindowPoint ring[kDiscSlices + 1];
    const float r = static_cast<float>(kDiscRadius / map.zoom);
    for (int i = 0; i < kDiscSlices; ++i) {
        const float angle = static_cast<float>(2.0 * 3.14159265358979323846 * i / kDiscSlices);
        ring[i] = map(p.x + r * std::sin(angle), p.y + r * std::cos(angle));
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
            if (!std::isfinite(start) || !std::isfinite(rate)) {
                return false;
            }
            if (rate == 0.0) {
                if (start < 0.0) {
                    return false;
                }
                continue;
            }
            const double t = -start / rate;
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
    const WindowPoint start = a;
    a = {start.x + d[0] * t0, start.y + d[1] * t0};
    b = {start.x + d[0] * t1, start.y + d[1] * t1};
    return true;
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
    resume.active = false;

    const float ratio = static_cast<float>(frame.devicePixelRatio);
    const DrawnView view = ViewOf(frame);
    const BoundingBox& area = view.area;
    const double unitsX =
        (projection.right - projection.left) / camera.zoom / std::max(1, camera.clientWidth);
    const double unitsY =
        (projection.top - projection.bottom) / camera.zoom / std::max(1, camera.clientHeight);
    // Zoomed out, what is smaller than a pixel is drawn as that pixel, and hairline roads as lines.
    const bool reduced = reduceDetail && camera.PixelsPerUnit() < 1.0;
    const double hairline = std::min(unitsX, unitsY);
    const auto& entities = document.Entities();
    // Ranks in the drawing order: the bottom of the list is drawn first, the entity being created last.
    const auto count = static_cast<std::uint32_t>(keepGeometry ? cache.GetCount() : entities.size());
    const auto rankOf = [count](std::size_t position) {
        return count - static_cast<std::uint32_t>(position);
    };
    // Those pixels go to GL as one image where the framebuffer's depth can keep them in order.
    const bool layered = reduced && PixelLayer::Holds(count + 1);
    if (keepGeometry && !resuming) {
        cache.Query(area, unitsX, unitsY, visible, view, reduced ? &pixelsVisible : nullptr,
                    reduced ? hairline : 0.0, layered ? &hairlinesVisible : nullptr);
    }
    if (layered && !resuming) {
        GatherPixels(frame, document, area, unitsX, unitsY, hairline);
    }
    if (!resuming) {
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClearDepth(0.0);
        glClear(GL_COLOR_BUFFER_BIT | (layered ? GL_DEPTH_BUFFER_BIT : 0));
    }

    glPushMatrix();
    glScaled(camera.zoom, camera.zoom, 1.0);
    if (frame.drawGrid && !resuming) {
        DrawGrid(camera, ratio);
    }
    if (layered) {
        // A frame drawn in parts keeps the depths of its first part.
        if (!resuming) {
            DrawLayer(document);
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_GEQUAL);
        glDepthMask(GL_FALSE);
    }
    const UseTextureBinder useTextures(&textures);
    batch.Clear(layered);
    // Where the batch's pieces land, so that it may draw those of one texture together.
    BatchWindow window;
    const BatchWindow* windowKnown = nullptr;
    if (projection.right > projection.left && projection.top > projection.bottom) {
        const double sx = camera.clientWidth / (projection.right - projection.left);
        const double sy = camera.clientHeight / (projection.top - projection.bottom);
        window = {camera.zoom * sx,        -projection.left * sx, camera.zoom * sy,
                  -projection.bottom * sy, camera.clientWidth,    camera.clientHeight};
        windowKnown = &window;
    }
    const auto drawPixel = [&](const Entity& entity, const BoundingBox& reach) {
        const Vector3 colour = entity.GetColour();
        const float rgb[3] = {static_cast<float>(colour.x), static_cast<float>(colour.y),
                              static_cast<float>(colour.z)};
        const Vector3 centre = reach.Centre();
        batch.AddPoint(static_cast<float>(centre.x), static_cast<float>(centre.y), rgb);
    };
    // The geometry is read only for what is not a hairline road.
    const auto draw = [&](Entity& entity, std::uint32_t rank, const auto& geometryOf) {
        const float z = layered ? PixelLayer::EyeZ(rank) : 0.0f;
        if (reduced && IsHairlineRoad(entity, hairline)) {
            BuildRoadCentreLine(entity, hairline, centreLine);
            batch.Add(centreLine, nullptr, z);
            return;
        }
        const EntityGeometry& geometry = geometryOf();
        if (geometry.known) {
            batch.Add(geometry, DrawnBinding(entity), z);
            return;
        }
        batch.Draw(ratio, windowKnown);
        batch.Clear(layered);
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, z);
        entity.Draw(0);
        glPopMatrix();
    };
    // A batch holds a copy of what it draws: drawn in parts, a frame takes no more memory than a part.
    // Each part is flushed, so that GL rasterises it on its own threads while the next is gathered
    // and holds no more than a part either.
    const auto drawPart = [&] {
        batch.Draw(ratio, windowKnown);
        batch.Clear(layered);
        glFlush();
    };
    const auto drawFullBatch = [&] {
        if (batch.VertexCount() >= kBatchVertices) {
            drawPart();
        }
    };
    if (keepGeometry) {
        // Both lists are in drawing order from the top: the bottom is drawn first. The layer holds
        // the pixels already.
        auto full = visible.rbegin() + (resuming ? resume.full : 0);
        auto pixel = layered ? pixelsVisible.rend() : pixelsVisible.rbegin() + (resuming ? resume.pixels : 0);
        int sinceCheck = 0;
        while (full != visible.rend() || pixel != pixelsVisible.rend()) {
            if (frameBudget > 0.0 && ++sinceCheck == kEntitiesPerCheck) {
                sinceCheck = 0;
                if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                        .count() >= frameBudget) {
                    resume = {true, key, full - visible.rbegin(), pixel - pixelsVisible.rbegin()};
                    break;
                }
            }
            if (pixel == pixelsVisible.rend() || (full != visible.rend() && *full > *pixel)) {
                draw(cache.EntityAt(*full), rankOf(*full),
                     [&]() -> const EntityGeometry& { return cache.GeometryAt(*full); });
                ++full;
                drawFullBatch();
            } else {
                const Vector3 centre = cache.ReachAt(*pixel).bounds.Centre();
                batch.AddPoint(static_cast<float>(centre.x), static_cast<float>(centre.y),
                               cache.ColourAt(*pixel).data());
                ++pixel;
                // A zoomed-out view of a large level goes to GL in parts, so that neither holds it all.
                if (batch.VertexCount() >= kPixelBatchVertices) {
                    drawPart();
                }
            }
        }
    } else {
        for (std::size_t i = entities.size(); i-- > 0;) {
            Entity& entity = *entities[i];
            if (!MayReach(entity, area, unitsX, unitsY)) {
                continue;
            }
            if (reduced) {
                const GeometryReach reach = ReachOf(entity);
                if (FitsInPixel(reach, unitsX, unitsY)) {
                    if (!layered) {
                        drawPixel(entity, reach.bounds);
                    }
                    continue;
                }
                if (layered && reach.road && IsHairlineRoad(entity, hairline)) {
                    continue;
                }
            }
            draw(entity, rankOf(i), [&]() -> const EntityGeometry& {
                BuildEntityGeometry(entity, scratch, view);
                return scratch;
            });
            drawFullBatch();
        }
    }
    const auto endEntities = [&] {
        batch.Draw(ratio, windowKnown);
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
        FollowTreeRadius(*current);
        draw(*current, count + 1, [&]() -> const EntityGeometry& {
            BuildEntityGeometry(*current, scratch, view);
            return scratch;
        });
    }
    endEntities();
    if (frame.drawMarkers) {
        DrawSelectionOutlines(frame, document);
    }
    bool forget = true;
    if (frame.drawMarkers && current) {
        for (int i = 0; i < current->GetPointCount(); ++i) {
            DrawPointMarker(frame, markers, current->GetPoint(i), kWhite);
        }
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

void LevelRenderer::GatherPixels(const RenderFrame& frame, const CdocMain& document, const BoundingBox& area,
                                 double unitsX, double unitsY, double hairline) {
    const ViewCamera& camera = frame.camera;
    const ViewViewport viewport = camera.GetViewport(frame.devicePixelRatio);
    const int bottom = rowCount > 0 ? firstRow : 0;
    layer.Begin(0, bottom, viewport.width, rowCount > 0 ? rowCount : viewport.height);
    const WindowMap map(camera);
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
    const auto plot = [&](const Vector3& centre, std::uint32_t rank) {
        plotWindow(map(static_cast<float>(centre.x), static_cast<float>(centre.y)), rank);
    };
    // A hairline road is the pixels its centre line passes through, a pixel a step along it.
    const WindowPoint corner{camera.clientWidth + 1.0, camera.clientHeight + 1.0};
    const auto plotRoad = [&](const Entity& road, EntityGeometry& line, std::uint32_t rank) {
        BuildRoadCentreLine(road, hairline, line);
        for (std::size_t v = 0; v + 3 < line.xy.size(); v += 4) {
            WindowPoint a = map(line.xy[v], line.xy[v + 1]);
            WindowPoint b = map(line.xy[v + 2], line.xy[v + 3]);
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
    // The bytes of colours never drawn in this context are asked of it before the frame clears it.
    const auto learn = [&] {
        if (framebufferBytes.Wanting()) {
            framebufferBytes.Learn(0, bottom, viewport.width, viewport.width, viewport.height);
        }
    };
    if (keepGeometry) {
        const auto count = static_cast<std::uint32_t>(cache.GetCount());
        // Set when an entity plotted has no colour bytes yet: only then are its bytes looked for.
        std::atomic<bool> unknownBytes{false};
        const std::size_t chunks = ChunkCount(pixelsVisible.size(), kPixelsPerThread, kMaxPixelThreads);
        ForEachChunk(chunks, pixelsVisible.size(), [&](std::size_t, std::size_t first, std::size_t last) {
            bool unknown = false;
            for (std::size_t k = first; k < last; ++k) {
                const int p = pixelsVisible[k];
                unknown = unknown || cache.PixelBytesAt(p) == 0;
                plot(cache.ReachAt(p).bounds.Centre(), count - static_cast<std::uint32_t>(p));
            }
            if (unknown) {
                unknownBytes = true;
            }
        });
        const std::size_t roadChunks = ChunkCount(hairlinesVisible.size(), kRoadsPerThread, kMaxPixelThreads);
        roadLines.resize(roadChunks);
        ForEachChunk(
            roadChunks, hairlinesVisible.size(), [&](std::size_t chunk, std::size_t first, std::size_t last) {
                bool unknown = false;
                for (std::size_t k = first; k < last; ++k) {
                    const int p = hairlinesVisible[k];
                    unknown = unknown || cache.PixelBytesAt(p) == 0;
                    plotRoad(cache.EntityAt(p), roadLines[chunk], count - static_cast<std::uint32_t>(p));
                }
                if (unknown) {
                    unknownBytes = true;
                }
            });
        // The bytes of each colour, found on several threads; the component values never seen in this
        // context are gathered for one look at GL.
        const auto findBytes = [&] {
            bool missing = false;
            for (const std::vector<int>* list : {&pixelsVisible, &hairlinesVisible}) {
                const std::size_t parts = ChunkCount(list->size(), kPixelsPerThread, kMaxPixelThreads);
                std::vector<std::vector<float>> unknown(parts);
                std::vector<std::unordered_set<std::uint32_t>> seen(parts);
                ForEachChunk(parts, list->size(), [&](std::size_t part, std::size_t first, std::size_t last) {
                    for (std::size_t k = first; k < last; ++k) {
                        const int p = (*list)[k];
                        std::uint32_t rgba = 0;
                        if (cache.PixelBytesAt(p) != 0) {
                            continue;
                        }
                        const std::array<float, 3> rgb = cache.ColourAt(p);
                        if (framebufferBytes.Find(rgb.data(), rgba)) {
                            cache.SetPixelBytes(p, rgba);
                            continue;
                        }
                        for (const float v : rgb) {
                            if (!framebufferBytes.Knows(v) &&
                                seen[part].insert(FramebufferBytes::Key(v)).second) {
                                unknown[part].push_back(v);
                            }
                        }
                    }
                });
                for (const std::vector<float>& values : unknown) {
                    for (const float v : values) {
                        framebufferBytes.Want(v);
                        missing = true;
                    }
                }
            }
            return missing;
        };
        if (unknownBytes && findBytes()) {
            learn();
            findBytes();
        }
        return;
    }
    const auto& entities = document.Entities();
    const auto count = static_cast<std::uint32_t>(entities.size());
    const auto colourOf = [](const Entity& entity) {
        const Vector3 c = entity.GetColour();
        return std::array<float, 3>{static_cast<float>(c.x), static_cast<float>(c.y),
                                    static_cast<float>(c.z)};
    };
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Entity& entity = *entities[i];
        if (!MayReach(entity, area, unitsX, unitsY)) {
            continue;
        }
        const GeometryReach reach = ReachOf(entity);
        const bool pixel = FitsInPixel(reach, unitsX, unitsY);
        if (pixel || (reach.road && IsHairlineRoad(entity, hairline))) {
            std::uint32_t rgba = 0;
            if (!framebufferBytes.Find(colourOf(entity).data(), rgba)) {
                for (const float v : colourOf(entity)) {
                    framebufferBytes.Want(v);
                }
            }
            if (pixel) {
                plot(reach.bounds.Centre(), count - static_cast<std::uint32_t>(i));
            } else {
                plotRoad(entity, centreLine, count - static_cast<std::uint32_t>(i));
            }
        }
    }
    learn();
}

void LevelRenderer::DrawLayer(const CdocMain& document) {
    if (keepGeometry) {
        const auto count = static_cast<std::uint32_t>(cache.GetCount());
        layer.Draw([&](std::uint32_t rank) { return cache.PixelBytesAt(static_cast<int>(count - rank)); });
        return;
    }
    const auto& entities = document.Entities();
    const auto count = static_cast<std::uint32_t>(entities.size());
    layer.Draw([&](std::uint32_t rank) {
        const Vector3 c = entities[count - rank]->GetColour();
        const float rgb[3] = {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
        std::uint32_t rgba = 0;
        framebufferBytes.Find(rgb, rgba);
        return rgba;
    });
}

int LevelRenderer::Pick(const RenderFrame& frame, const CdocMain& document, ClientPoint point,
                        std::vector<unsigned>& hits) {
    hits.clear();
    const EditController* controller = EditController::Of(document);
    const ViewCamera& camera = frame.camera;
    const OrthoProjection& projection = camera.GetProjection();
    if (!controller || camera.clientWidth <= 0 || camera.clientHeight <= 0 ||
        !(projection.right > projection.left) || !(projection.top > projection.bottom)) {
        return 0;
    }
    cache.Update(document);
    const WindowMap map(camera);
    const double cx = point.x;
    const double cy = camera.clientHeight - point.y;
    const PickBox box{cx - 1.0, cy - 1.0, cx + 1.0, cy + 1.0};
    const double unitsX = 1.0 / (map.sx * camera.zoom);
    const double unitsY = 1.0 / (map.sy * camera.zoom);
    BoundingBox area;
    area.Set((box.x0 / map.sx + map.left) / camera.zoom, (box.y0 / map.sy + map.bottom) / camera.zoom,
             (box.x1 / map.sx + map.left) / camera.zoom, (box.y1 / map.sy + map.bottom) / camera.zoom);

    document.UpdateIndices();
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
    // As the frame draws them: what is smaller than a pixel is the pixel that holds its centre.
    const bool reduced = reduceDetail && camera.PixelsPerUnit() < 1.0;
    const double hairline = std::min(unitsX, unitsY);
    cache.Query(area, unitsX, unitsY, picked, view, reduced ? &pickedPixels : nullptr,
                reduced ? hairline : 0.0);
    const auto hit = [&](int position, bool pixel) {
        const Entity& entity = cache.EntityAt(position);
        if (pixel) {
            const Vector3 c = cache.ReachAt(position).bounds.Centre();
            const WindowPoint at = map(static_cast<float>(c.x), static_cast<float>(c.y));
            const double x = std::floor(at.x);
            const double y = std::floor(at.y);
            return x < box.x1 && x + 1.0 > box.x0 && y < box.y1 && y + 1.0 > box.y0;
        }
        if (reduced && IsHairlineRoad(entity, hairline)) {
            BuildRoadCentreLine(entity, hairline, centreLine);
            return GeometryHits(centreLine, map, box);
        }
        return GeometryHits(cache.GeometryAt(position), map, box);
    };
    auto full = picked.begin();
    auto pixel = pickedPixels.begin();
    while (full != picked.end() || pixel != pickedPixels.end()) {
        const bool isPixel = full == picked.end() || (pixel != pickedPixels.end() && *pixel < *full);
        const int position = isPixel ? *pixel++ : *full++;
        if (hit(position, isPixel)) {
            hits.push_back(static_cast<unsigned>(cache.EntityAt(position).pickIndex.value));
        }
    }
    return static_cast<int>(hits.size());
}

void LevelRenderer::PrepareContext() {
    if (contextPrepared) {
        return;
    }
    contextPrepared = true;
    if (PixelLayer::Holds(0)) {
        PixelLayer::Prepare();
    }
}

void LevelRenderer::ReleaseContext() {
    contextPrepared = false;
    textures.Release();
    framebufferBytes.Forget();
    cache.ForgetPixelBytes();
    layer.Release();
}

double LevelRenderer::PixelsPerLevelUnit(const RenderFrame& frame) {
    const ViewCamera& camera = frame.camera;
    const OrthoProjection& projection = camera.GetProjection();
    const double x = camera.clientWidth / (projection.right - projection.left);
    const double y = camera.clientHeight / (projection.top - projection.bottom);
    const double pixels = std::max(x, y) * camera.zoom * frame.devicePixelRatio;
    return std::isfinite(pixels) && pixels > 0.0 ? pixels : 0.0;
}

DrawnView LevelRenderer::ViewOf(const RenderFrame& frame) const {
    const ViewCamera& camera = frame.camera;
    const OrthoProjection& projection = camera.GetProjection();
    DrawnView view;
    view.area.Set(projection.left / camera.zoom, projection.bottom / camera.zoom,
                  projection.right / camera.zoom, projection.top / camera.zoom);
    const ViewViewport viewport = camera.GetViewport(frame.devicePixelRatio);
    if (rowCount > 0 && viewport.height > 0) {
        const double rowUnits = (projection.top - projection.bottom) / camera.zoom / viewport.height;
        view.area.bottom = projection.bottom / camera.zoom + firstRow * rowUnits;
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
    if (colour == 0) {
        colour = kWhite;
    }
    const ViewViewport viewport = frame.camera.GetViewport(frame.devicePixelRatio);
    const int width = viewport.width;
    const int height = viewport.height;
    const double ratio = frame.devicePixelRatio;
    const int size = static_cast<int>(std::lround(kMarkerSize * ratio));
    const ClientPoint origin{point.x - kMarkerSize / 2, point.y - kMarkerSize / 2};
    const auto xorSquare = [&](ClientPoint topLeft) {
        const int x = static_cast<int>(std::lround(topLeft.x * ratio));
        const int y = height - static_cast<int>(std::lround(topLeft.y * ratio));
        glRecti(x, y - size, x + size, y);
    };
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
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    // Alpha stays: an XOR there would make the window see-through where a marker lies.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor3ub(static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8),
               static_cast<GLubyte>(colour));
    if (remember && markers.markerShown) {
        xorSquare(markers.markerOrigin);
    }
    xorSquare(origin);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    if (remember) {
        markers.markerOrigin = origin;
        markers.markerShown = true;
    }
}

void LevelRenderer::DrawPointMarker(const RenderFrame& frame, MarkerState& markers, const Vector3& position,
                                    unsigned colour) const {
    ClientPoint point;
    if (frame.camera.LevelToClient(position, point)) {
        DrawMarker(frame, markers, point, false, colour);
    }
}
