#include "SelectionOutlines.h"

#include "Building.h"
#include "CdocMain.h"
#include "ClientPixels.h"
#include "DrawList.h"
#include "EditController.h"
#include "Entity.h"
#include "EntitySelection.h"
#include "KVPolygon.h"
#include "LevelExtent.h"
#include "ParallelChunks.h"
#include "RenderFrame.h"
#include "Road.h"
#include "RoadMesh.h"
#include "Tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Level positions to client pixels through the camera's own conversion, which saturates far away.
// The outlines of a whole selection are gathered as line segments and dots and go to GL in two
// draws: a begin and end an entity would cost more than its few vertices.
class Outline {
public:
    explicit Outline(const ViewCamera& camera_) : camera(camera_) {}

    void Dot(const Vector3& p) { Add(dots, p); }
    void Loop(const std::vector<Vector3>& points) { Path(points.data(), points.size(), true); }
    void Strip(const std::vector<Vector3>& points) { Path(points.data(), points.size(), false); }
    void Box(const BoundingBox& b) {
        const Vector3 corners[] = {
            {b.left, b.bottom, 0.0}, {b.right, b.bottom, 0.0}, {b.right, b.top, 0.0}, {b.left, b.top, 0.0}};
        Path(corners, 4, true);
    }
    void Circle(const Vector3& centre, double radius) {
        const double pixels = radius * camera.zoom;
        const int steps = static_cast<int>(std::clamp(pixels, 8.0, 512.0));
        ring.clear();
        for (int i = 0; i < steps; ++i) {
            const double a = 2.0 * std::numbers::pi * i / steps;
            ring.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0.0});
        }
        Path(ring.data(), ring.size(), true);
    }
    void Road(const Entity& road) {
        // A sample every few pixels of each segment's control polygon, never more than the road's
        // own drawing takes: zoomed out, a road is a few pixels long.
        const std::vector<Vector3>& points = road.Points();
        steps.clear();
        for (std::size_t i = 0; i + 3 < points.size(); i += 3) {
            const double pixels =
                ((points[i + 1] - points[i]).Length() + (points[i + 2] - points[i + 1]).Length() +
                 (points[i + 3] - points[i + 2]).Length()) *
                camera.zoom;
            const double few = std::isfinite(pixels) ? std::ceil(pixels / 4.0) : 1.0;
            steps.push_back(std::clamp<long long>(static_cast<long long>(std::min(few, 1e9)), 1,
                                                  RoadSegmentSteps(&points[i])));
        }
        const std::vector<RoadStripVertex> strip = BuildRoadStrip(points, road.GetWidth(), 1.0, &steps);
        if (strip.size() < 4) {
            Strip(road.Points());
            return;
        }
        // The two sides, joined at the ends.
        ring.clear();
        for (std::size_t i = 0; i < strip.size(); i += 2) {
            ring.push_back({strip[i].x, strip[i].y, 0.0});
        }
        for (std::size_t i = strip.size() - 1; i < strip.size(); i -= 2) {
            ring.push_back({strip[i].x, strip[i].y, 0.0});
        }
        Path(ring.data(), ring.size(), true);
    }
    void Draw() const {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        if (!lines.empty()) {
            glVertexPointer(2, GL_FLOAT, 0, lines.data());
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 2));
        }
        if (!dots.empty()) {
            glVertexPointer(2, GL_FLOAT, 0, dots.data());
            glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(dots.size() / 2));
        }
        glPopClientAttrib();
    }

private:
    void Add(std::vector<float>& to, const Vector3& p) const {
        const ClientPoint c = camera.LevelToClientAnywhere(p);
        to.push_back(static_cast<float>(c.x) + 0.5f);
        to.push_back(static_cast<float>(c.y) + 0.5f);
    }
    // The segments between successive points, and back to the first for a closed path. A path of
    // one point is that pixel.
    void Path(const Vector3* points, std::size_t count, bool closed) {
        if (count == 1) {
            Dot(points[0]);
            return;
        }
        for (std::size_t i = 0; i + 1 < count; ++i) {
            Add(lines, points[i]);
            Add(lines, points[i + 1]);
        }
        if (closed && count > 2) {
            Add(lines, points[count - 1]);
            Add(lines, points[0]);
        }
    }

    const ViewCamera& camera;
    std::vector<float> lines;
    std::vector<float> dots;
    std::vector<Vector3> ring;
    std::vector<long long> steps;
};

// Entities smaller than this many pixels both ways are outlined by their boxes.
constexpr double kFewPixels = 4.0;
// The outlines of a large selection are gathered on several threads, this many entities at least
// for each.
constexpr std::size_t kOutlinesPerThread = 4096;
constexpr std::size_t kMaxOutlineThreads = 8;

} // namespace

void XorEntityOutlines(const RenderFrame& frame, const CdocMain& document,
                       const std::vector<int>& positions) {
    if (positions.empty()) {
        return;
    }
    const ViewCamera& camera = frame.camera;
    const BoundingBox& view = camera.viewBox;
    // Level units a pixel: what is smaller shows as one pixel.
    const double unit = 1.0 / std::max(camera.zoom, 1e-300);
    const auto draw = [&](Outline& outline, int position) {
        const Entity* entity = document.GetEntityAt(position);
        BoundingBox box;
        if (entity == nullptr || !EntityExtent(*entity, box) || box.right < view.left ||
            box.left > view.right || box.top < view.bottom || box.bottom > view.top) {
            return;
        }
        if (box.right - box.left < unit && box.top - box.bottom < unit) {
            outline.Dot(box.Centre());
            return;
        }
        const EntityClass* kind = &entity->GetClass();
        // A few pixels across, a shape's outline is its box.
        if (kind == &Building::Class ||
            (box.right - box.left < kFewPixels * unit && box.top - box.bottom < kFewPixels * unit)) {
            outline.Box(box);
        } else if (kind == &Tree::Class) {
            outline.Circle(box.Centre(), (box.right - box.left) * 0.5);
        } else if (kind == &KVPolygon::Class) {
            outline.Loop(entity->Points());
        } else if (kind == &Road::Class) {
            outline.Road(*entity);
        } else {
            outline.Strip(entity->Points());
        }
    };
    // Every pixel is XOR-ed, so that the order of the outlines does not matter: each thread gathers
    // those of a chunk of the positions, and each chunk goes to GL on its own.
    const std::size_t chunks = ChunkCount(positions.size(), kOutlinesPerThread, kMaxOutlineThreads);
    std::vector<Outline> outlines;
    outlines.reserve(chunks);
    for (std::size_t c = 0; c < chunks; ++c) {
        outlines.emplace_back(camera);
    }
    ForEachChunk(chunks, positions.size(), [&](std::size_t chunk, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            draw(outlines[chunk], positions[i]);
        }
    });
    BeginXorClientPixels(frame, false);
    for (const Outline& outline : outlines) {
        outline.Draw();
    }
    EndClientPixels();
}

const EntitySelection& OutlinedSelection(const CdocMain& document) {
    static const EntitySelection none;
    const EditController* controller = EditController::Of(document);
    return controller == nullptr || controller->SelectionCount() < 2 ? none : controller->Selection();
}

std::optional<ClientPoint> PivotCrossAt(const RenderFrame& frame, const CdocMain& document) {
    const EditController* controller = EditController::Of(document);
    if (controller == nullptr || controller->SelectionCount() < 2 ||
        controller->GetPivotChoice() != PivotChoice::SelectionCentre) {
        return std::nullopt;
    }
    ClientPoint c;
    if (const std::optional<Vector3> pivot = controller->GroupPivot();
        pivot && frame.camera.LevelToClient(*pivot, c)) {
        return c;
    }
    return std::nullopt;
}

void XorPivotCross(const RenderFrame& frame, ClientPoint c) {
    // The pivot Rotate and Scale turn the selection about: a cross 15 pixels across.
    BeginXorClientPixels(frame, false);
    glRecti(c.x - 7, c.y, c.x + 8, c.y + 1);
    glRecti(c.x, c.y - 7, c.x + 1, c.y);
    glRecti(c.x, c.y + 1, c.x + 1, c.y + 8);
    EndClientPixels();
}

bool DrawSelectionOutlines(const RenderFrame& frame, const CdocMain& document, const DrawList& mayShow) {
    const EntitySelection& selection = OutlinedSelection(document);
    if (selection.Empty()) {
        return true;
    }
    // A large selection zoomed in: only the few that may show are looked at.
    std::vector<int> positions;
    const bool whole = mayShow.Size() >= static_cast<std::size_t>(selection.Count());
    if (!whole) {
        for (std::size_t i = 0; i < mayShow.Size(); ++i) {
            const auto position = static_cast<int>(mayShow.Position(i));
            if (selection.Contains(position)) {
                positions.push_back(position);
            }
        }
    } else {
        positions.reserve(static_cast<std::size_t>(selection.Count()));
        selection.ForEach([&](int position) { positions.push_back(position); });
    }
    XorEntityOutlines(frame, document, positions);
    if (const std::optional<ClientPoint> cross = PivotCrossAt(frame, document)) {
        XorPivotCross(frame, *cross);
    }
    return whole;
}

void XorRectangleOutline(const RenderFrame& frame, ClientPoint a, ClientPoint b) {
    const int left = std::min(a.x, b.x);
    const int right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int bottom = std::max(a.y, b.y);
    BeginXorClientPixels(frame, false);
    // Four rectangles that share no pixel, so that each pixel is XOR-ed once.
    glRecti(left, top, right + 1, top + 1);
    if (bottom > top) {
        glRecti(left, bottom, right + 1, bottom + 1);
    }
    if (bottom - top > 1) {
        glRecti(left, top + 1, left + 1, bottom);
        if (right > left) {
            glRecti(right, top + 1, right + 1, bottom);
        }
    }
    EndClientPixels();
}
