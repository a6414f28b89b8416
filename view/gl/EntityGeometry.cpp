#include "EntityGeometry.h"

#include "Building.h"
#include "DrawnColour.h"
#include "KVPolygon.h"
#include "Road.h"
#include "RoadMesh.h"
#include "Sign.h"
#include "TextureBinding.h"
#include "Tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Half the widest of a part's two line widths in pixels, at least half a pixel; a width that is not a
// number counts for nothing.
float HalfLineWidth(float width, float pickWidth) {
    return std::max({0.5f, width * 0.5f, pickWidth * 0.5f});
}

class GeometryBuilder {
public:
    GeometryBuilder(EntityGeometry& out_, bool textured_) : out(out_), textured(textured_) {}

    void Begin(GeometryPart::Type type, const Vector3& colour, float width, float pickWidth) {
        GeometryPart part;
        part.type = type;
        part.textured = textured && type == GeometryPart::Triangles;
        part.width = width;
        part.pickWidth = pickWidth;
        part.colour = PackedColour(colour);
        part.first = static_cast<std::uint32_t>(out.xy.size() / 2);
        out.parts.push_back(part);
        out.halfWidth = std::max(out.halfWidth, HalfLineWidth(width, pickWidth));
    }
    void Vertex(double x, double y, double s = 0.0, double t = 0.0) {
        out.xy.push_back(static_cast<float>(x));
        out.xy.push_back(static_cast<float>(y));
        if (textured) {
            out.st.push_back(static_cast<float>(s));
            out.st.push_back(static_cast<float>(t));
        }
        ++out.parts.back().count;
    }
    // Drops an empty last part.
    void End() {
        if (!out.parts.empty() && out.parts.back().count == 0) {
            out.parts.pop_back();
        }
    }

private:
    EntityGeometry& out;
    bool textured;
};

bool Overlaps(const BoundingBox& a, const BoundingBox& b) {
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// A road of more samples than this keeps only one step for each segment that cannot reach the view.
constexpr long long kRoadClipSamples = 4096;
// How far beyond the view, in pixels, a segment still counts as reaching it.
constexpr double kRoadMarginPixels = 2.0;

// The view area grown by the margin, beyond which a road's segments need no samples between their
// ends; false when the view gives no such area.
bool RoadKeepArea(const DrawnView& view, BoundingBox& out) {
    const double ppu = view.pixelsPerUnit;
    if (!(ppu > 0.0) || !std::isfinite(ppu)) {
        return false;
    }
    out = view.area;
    const double margin = kRoadMarginPixels / ppu;
    out.Inflate(Vector3(margin, margin, 0.0));
    return std::isfinite(out.left) && std::isfinite(out.right) && std::isfinite(out.bottom) &&
           std::isfinite(out.top) && out.left <= out.right && out.bottom <= out.top;
}

// The steps of each segment as the road is drawn in view: those of its own Draw (one per 20 units of
// control polygon), whatever the number of segments, but no more than its control polygon has pixels,
// and, for a road of many samples, one for a segment that cannot reach the view (its ends lie beyond
// it, and so does its chord, within the control points' extent). Notes in out whether the steps depend
// on the view. False without a view: the road is then drawn as its own Draw draws it.
bool PlanRoadSteps(const Road& road, const DrawnView& view, std::vector<long long>& steps,
                   EntityGeometry& out) {
    const double ppu = view.pixelsPerUnit;
    if (!(ppu > 0.0) || !std::isfinite(ppu)) {
        return false;
    }
    const std::vector<Vector3>& points = road.Points();
    const std::size_t segments = (points.size() - 1) / 3;
    steps.resize(segments);
    long long total = 0;
    for (std::size_t s = 0; s < segments; ++s) {
        const Vector3* p = &points[3 * s];
        const double polygon = (p[1] - p[0]).Length() + (p[2] - p[1]).Length() + (p[3] - p[2]).Length();
        const double pixels = std::ceil(polygon * ppu);
        steps[s] = RoadSegmentSteps(p);
        if (pixels < static_cast<double>(steps[s])) {
            steps[s] = std::max<long long>(1, static_cast<long long>(pixels));
            out.roadLimited = true;
        }
        total += steps[s];
    }
    BoundingBox keep;
    if (total > kRoadClipSamples && RoadKeepArea(view, keep)) {
        const double half = std::abs(road.GetWidth()) * 0.5;
        for (std::size_t s = 0; s < segments; ++s) {
            if (steps[s] == 1) {
                continue;
            }
            const Vector3* p = &points[3 * s];
            BoundingBox box;
            box.Set(p[0].x, p[0].y, p[0].x, p[0].y);
            double size = 0.0;
            for (int j = 0; j < 4; ++j) {
                box.left = std::min(box.left, p[j].x);
                box.right = std::max(box.right, p[j].x);
                box.bottom = std::min(box.bottom, p[j].y);
                box.top = std::max(box.top, p[j].y);
                size = std::max({size, std::abs(p[j].x), std::abs(p[j].y)});
            }
            // Far above the rounding of the samples and their offsets.
            const double pad = half + size * 1e-6 + std::numeric_limits<float>::min();
            box.Inflate(Vector3(pad, pad, 0.0));
            if (std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.bottom) &&
                std::isfinite(box.top) && !Overlaps(box, keep)) {
                steps[s] = 1;
                out.roadLimited = true;
                out.roadClipped = true;
            }
        }
        out.roadArea = keep;
    }
    out.roadScale = ppu;
    return true;
}

void RoadGeometry(const Road& road, const TextureBinding* binding, const DrawnView& view,
                  GeometryBuilder& build, EntityGeometry& out) {
    const std::vector<Vector3>& points = road.Points();
    const int n = static_cast<int>(points.size());
    const int k = (n - 1) / 3;
    const int r = (n - 1) % 3;
    if (k > 0) {
        std::vector<long long> steps;
        const bool planned = PlanRoadSteps(road, view, steps, out);
        const std::vector<RoadStripVertex> strip = BuildRoadStrip(
            points, road.GetWidth(), binding ? binding->scale : 0.0, planned ? &steps : nullptr);
        build.Begin(GeometryPart::Triangles, road.GetColour(), 0.0f, 0.0f);
        for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
            for (std::size_t j = i; j < i + 3; ++j) {
                build.Vertex(strip[j].x, strip[j].y, strip[j].s, strip[j].t);
            }
        }
        build.End();
    }
    if (r > 0) {
        // The points that do not complete a segment yet, in blue and the current line width.
        build.Begin(GeometryPart::Lines, Vector3(0.0, 0.0, 1.0), 0.0f, 0.0f);
        for (int i = 3 * k; i + 1 < n; ++i) {
            build.Vertex(points[i].x, points[i].y);
            build.Vertex(points[i + 1].x, points[i + 1].y);
        }
        build.End();
    }
}

void PolygonGeometry(const KVPolygon& polygon, const TextureBinding* binding, GeometryBuilder& build) {
    const std::vector<Vector3>& points = polygon.Points();
    if (points.size() >= 3) {
        // GL fills a polygon as a fan from its first point.
        const double scale = binding ? binding->scale : 0.0;
        const auto vertex = [&](const Vector3& p) {
            build.Vertex(p.x, p.y, p.x * scale * 0.01, p.y * scale * -0.01);
        };
        build.Begin(GeometryPart::Triangles, polygon.GetColour(), 0.0f, 0.0f);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            vertex(points[0]);
            vertex(points[i]);
            vertex(points[i + 1]);
        }
        build.End();
    } else if (points.size() == 2) {
        build.Begin(GeometryPart::Lines, polygon.GetColour(), 0.0f, 0.0f);
        build.Vertex(points[0].x, points[0].y);
        build.Vertex(points[1].x, points[1].y);
        build.End();
    }
}

void OutlineGeometry(const Entity& entity, GeometryBuilder& build) {
    const std::vector<Vector3>& points = entity.Points();
    if (points.size() != 2) {
        return;
    }
    const double width = entity.GetWidth();
    build.Begin(GeometryPart::Lines, entity.GetColour(), Entity::OutlineWidth(width, 0),
                Entity::OutlineWidth(width, 1));
    const Vector3& p0 = points[0];
    const Vector3& p1 = points[1];
    if (&entity.GetClass() == &Building::Class) {
        const double corners[4][2] = {{p0.x, p0.y}, {p1.x, p0.y}, {p1.x, p1.y}, {p0.x, p1.y}};
        for (int i = 0; i < 4; ++i) {
            build.Vertex(corners[i][0], corners[i][1]);
            build.Vertex(corners[(i + 1) % 4][0], corners[(i + 1) % 4][1]);
        }
    } else {
        build.Vertex(p0.x, p0.y);
        build.Vertex(p1.x, p1.y);
    }
    build.End();
}

constexpr double kPi = 3.14159265358979323846;
// A ring of a pixel or less still shows as the dot that its own Draw's wide lines make.
constexpr int kMinRingPoints = 8;
// How far, in pixels, a ring through fewer points may lie from one through all: the sub-pixel step GL
// rasterisers snap vertices to, so that a pixel changes only where an edge falls within a rounding
// error of its centre.
constexpr double kRingTolerance = 1.0 / 256.0;
// Runs of ring segments are tested against the view before their segments are.
constexpr int kRingBlocks = 256;
// Half the widest line of a tree in pixels (its outline in the picking pass).
const float kTreeHalfWidth = HalfLineWidth(2.0f, 10.0f);

// A tree's circle as its Draw draws it: GLU's ring of slices points around the centre.
struct Ring {
    Vector3 centre;
    double radius = 0.0;
    int slices = 0;
    // The points are finite in single precision.
    bool finite = false;

    // Point i of the ring (i = slices is point 0 again), first straight above the centre, rounded as
    // GLU rounds it.
    Vector3 Point(int i) const {
        const float r = static_cast<float>(radius);
        const float angle = static_cast<float>(2.0 * kPi * (i < slices ? i : 0) / slices);
        return Vector3(centre.x + r * std::sin(angle), centre.y + r * std::cos(angle), 0.0);
    }
};

// False when the tree draws no ring.
bool RingOf(const Entity& tree, Ring& ring) {
    const std::vector<Vector3>& points = tree.Points();
    if (points.size() != 2) {
        return false;
    }
    ring.centre = points[0];
    ring.radius = (points[1] - ring.centre).Length();
    ring.slices = Tree::SliceCount(ring.radius);
    if (ring.slices < 2 || !(ring.radius >= 0.0)) {
        return false;
    }
    const double size = std::max(std::abs(ring.centre.x), std::abs(ring.centre.y)) + ring.radius;
    ring.finite = size < std::numeric_limits<float>::max() * 0.5;
    return true;
}

// The view area grown by the lines' widths, beyond which no ring segment needs to be kept; false when
// the view gives no such area.
bool RingKeepArea(const DrawnView& view, BoundingBox& out) {
    const double ppu = view.pixelsPerUnit;
    if (!(ppu > 0.0) || !std::isfinite(ppu)) {
        return false;
    }
    const double margin = (kTreeHalfWidth + 2.0) / ppu;
    out = view.area;
    out.Inflate(Vector3(margin, margin, 0.0));
    return std::isfinite(out.left) && std::isfinite(out.right) && std::isfinite(out.bottom) &&
           std::isfinite(out.top) && out.left <= out.right && out.bottom <= out.top;
}

int RingStep(const Ring& ring, double pixelsPerUnit) {
    if (!ring.finite) {
        return (ring.slices + kMinRingPoints - 1) / kMinRingPoints;
    }
    if (!(pixelsPerUnit > 0.0) || !std::isfinite(pixelsPerUnit)) {
        return 1;
    }
    // Every point while the circumference has a pixel for each. Fewer than that differ from the whole
    // ring by rounding errors only where they keep it within kRingTolerance of it: no more are kept.
    const double pixels = ring.radius * pixelsPerUnit;
    const double circumference = 2.0 * kPi * pixels;
    if (ring.slices <= circumference) {
        return 1;
    }
    const double allowed = std::floor(std::max(
        std::min(circumference, kPi * std::sqrt(pixels / (2.0 * kRingTolerance))), double{kMinRingPoints}));
    return ring.slices <= allowed ? 1 : static_cast<int>(std::ceil(ring.slices / allowed));
}

// The outline GLU draws for a tree's cylinder seen along its axis: a ring through slices points, the
// first straight above the centre. The cylinder's sides, seen end on, are lines of no length, which
// GL draws as nothing. Where its points are closer than a pixel, every step-th is kept, and of a ring
// larger than the view only the segments that may reach it.
void TreeGeometry(const Tree& tree, const DrawnView& view, GeometryBuilder& build, EntityGeometry& out) {
    Ring ring;
    if (!RingOf(tree, ring)) {
        return;
    }
    const int step = RingStep(ring, view.pixelsPerUnit);
    out.ringStep = step;
    BoundingBox keep;
    // Far above the rounding of the points, in double and single precision.
    const double pad = (std::abs(ring.centre.x) + std::abs(ring.centre.y) + ring.radius) * 1e-6 +
                       std::numeric_limits<float>::min();
    bool clip = ring.finite && RingKeepArea(view, keep);
    if (clip) {
        BoundingBox whole;
        whole.Set(ring.centre.x - ring.radius - pad, ring.centre.y - ring.radius - pad,
                  ring.centre.x + ring.radius + pad, ring.centre.y + ring.radius + pad);
        clip = !(keep.left <= whole.left && whole.right <= keep.right && keep.bottom <= whole.bottom &&
                 whole.top <= keep.top);
    }
    out.ringClipped = clip;
    out.ringArea = keep;
    const auto boxOf = [](const Vector3& a, const Vector3& b, double grow) {
        BoundingBox box;
        box.Set(std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow, std::max(a.x, b.x) + grow,
                std::max(a.y, b.y) + grow);
        return box;
    };
    const int segments = (ring.slices + step - 1) / step;
    const auto index = [&](int segment) { return std::min(segment * step, ring.slices); };
    const int blocks = std::min(segments, kRingBlocks);
    if (!clip) {
        // Many large rings in view are most of a frame's memory: none is kept with room to spare.
        out.xy.reserve(out.xy.size() + 4 * static_cast<std::size_t>(segments));
    }
    build.Begin(GeometryPart::Lines, tree.GetColour(), 2.0f, 10.0f);
    Vector3 blockStart = ring.Point(0);
    for (int b = 0; b < blocks; ++b) {
        const int first = segments * b / blocks;
        const int last = segments * (b + 1) / blocks;
        const Vector3 blockEnd = ring.Point(index(last));
        if (clip) {
            // The block's arc, at most half the circle, lies within its sagitta of its chord.
            const double half = kPi * (index(last) - index(first)) / ring.slices;
            const double sagitta = ring.radius * (1.0 - std::cos(half));
            if (!Overlaps(boxOf(blockStart, blockEnd, sagitta + pad), keep)) {
                blockStart = blockEnd;
                continue;
            }
        }
        Vector3 a = blockStart;
        for (int j = first; j < last; ++j) {
            const Vector3 b2 = j + 1 == last ? blockEnd : ring.Point(index(j + 1));
            if (!clip || Overlaps(boxOf(a, b2, pad), keep)) {
                build.Vertex(a.x, a.y);
                build.Vertex(b2.x, b2.y);
            }
            a = b2;
        }
        blockStart = blockEnd;
    }
    build.End();
}

void ComputeBounds(EntityGeometry& out) {
    out.hasBounds = false;
    if (out.xy.empty()) {
        return;
    }
    float left = out.xy[0];
    float right = left;
    float bottom = out.xy[1];
    float top = bottom;
    bool finite = true;
    for (std::size_t i = 0; i < out.xy.size(); i += 2) {
        const float x = out.xy[i];
        const float y = out.xy[i + 1];
        finite = finite && std::isfinite(x) && std::isfinite(y);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    out.bounds.Set(left, bottom, right, top);
    out.hasBounds = finite;
}

} // namespace

GeometryReach ReachOf(const Entity& entity) {
    GeometryReach reach;
    const EntityClass* kind = &entity.GetClass();
    const bool outline = kind == &Building::Class || kind == &Sign::Class;
    const bool chain = kind == &Road::Class || kind == &KVPolygon::Class;
    if (!outline && !chain && kind != &Tree::Class) {
        reach.draws = true;
        return reach;
    }
    // With fewer points the geometry above draws nothing.
    const std::vector<Vector3>& points = entity.Points();
    if (chain ? points.size() < 2 : points.size() != 2) {
        return reach;
    }
    reach.draws = true;
    // How far vertices may lie beyond the extent of the points: a road's offsets, a tree's ring.
    double grow = 0.0;
    const std::size_t spanned = kind == &Tree::Class ? 1 : points.size();
    if (kind == &Road::Class) {
        grow = std::abs(entity.GetWidth()) * 0.5;
        reach.road = points.size() >= 4;
        reach.halfWidth = HalfLineWidth(0.0f, 0.0f);
    } else if (kind == &KVPolygon::Class) {
        reach.halfWidth = HalfLineWidth(0.0f, 0.0f);
    } else if (outline) {
        const double width = entity.GetWidth();
        reach.halfWidth = HalfLineWidth(Entity::OutlineWidth(width, 0), Entity::OutlineWidth(width, 1));
    } else {
        grow = (points[1] - points[0]).Length();
        reach.halfWidth = HalfLineWidth(2.0f, 10.0f);
    }
    double left = points[0].x;
    double right = left;
    double bottom = points[0].y;
    double top = bottom;
    bool finite = true;
    for (std::size_t i = 0; i < spanned; ++i) {
        const Vector3& p = points[i];
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    const double size = std::max({-left, right, -bottom, top}) + grow;
    // Beyond half the single-precision range vertices may not be finite once GL holds them.
    if (!finite || !(size < std::numeric_limits<float>::max() * 0.5)) {
        return reach;
    }
    // Curve samples, rotated offsets and ring points are rounded in double and single precision, and
    // stored in single precision: a margin far above those errors.
    const double pad = grow + size * 1e-6 + std::numeric_limits<float>::min();
    reach.bounds.Set(left - pad, bottom - pad, right + pad, top + pad);
    reach.bounded = true;
    return reach;
}

bool MayReach(const Entity& entity, const BoundingBox& area, double unitsPerPixelX, double unitsPerPixelY) {
    BoundingBox box;
    if (!entity.GetBounds(box)) {
        return false;
    }
    const EntityClass* kind = &entity.GetClass();
    // Half the widest line in pixels, and a pixel more so that rounding never drops what GL draws.
    double pixels = 1.5;
    double units = 0.0;
    if (kind == &Road::Class) {
        // A negative width draws the same strip with its sides exchanged.
        units = std::abs(entity.GetWidth()) * 0.5;
    } else if (kind == &Building::Class || kind == &Sign::Class) {
        pixels = std::max(pixels, Entity::OutlineWidth(entity.GetWidth(), 0) * 0.5 + 1.0);
    } else if (kind == &Tree::Class) {
        pixels = 2.0;
    } else if (kind != &KVPolygon::Class) {
        return true;
    }
    box.Inflate(Vector3(units + pixels * unitsPerPixelX, units + pixels * unitsPerPixelY, 0.0));
    // What ReachOf cannot bound may draw anywhere, as a marker if not otherwise.
    if (!(std::max({-box.left, box.right, -box.bottom, box.top}) < std::numeric_limits<float>::max() * 0.5)) {
        return true;
    }
    return box.left <= area.right && area.left <= box.right && box.bottom <= area.top &&
           area.bottom <= box.top;
}

const TextureBinding* DrawnBinding(const Entity& entity) {
    const TextureBinding* binding = entity.GetTexture();
    return binding && binding->enabled && binding->texture ? binding : nullptr;
}

int TreeRingStep(const Entity& tree, double pixelsPerUnit) {
    Ring ring;
    return &tree.GetClass() == &Tree::Class && RingOf(tree, ring) ? RingStep(ring, pixelsPerUnit) : 0;
}

bool EntityGeometry::IsCurrent(const Entity& entity, const DrawnView& view) const {
    if (entity.Revision() != revision) {
        return false;
    }
    const TextureBinding* binding = entity.GetTexture();
    if ((binding != nullptr) != hasBinding) {
        return false;
    }
    if (binding &&
        !(binding->enabled == bindingEnabled && binding->texture == bindingTexture &&
          (binding->scale == bindingScale || (std::isnan(binding->scale) && std::isnan(bindingScale))))) {
        return false;
    }
    if (roadLimited) {
        BoundingBox keep;
        return view.pixelsPerUnit == roadScale &&
               (!roadClipped ||
                (RoadKeepArea(view, keep) && roadArea.left <= keep.left && keep.right <= roadArea.right &&
                 roadArea.bottom <= keep.bottom && keep.top <= roadArea.top));
    }
    if (ringStep == 0) {
        return true;
    }
    if (TreeRingStep(entity, view.pixelsPerUnit) != ringStep) {
        return false;
    }
    BoundingBox keep;
    return !ringClipped ||
           (RingKeepArea(view, keep) && ringArea.left <= keep.left && keep.right <= ringArea.right &&
            ringArea.bottom <= keep.bottom && keep.top <= ringArea.top);
}

void BuildEntityGeometry(const Entity& entity, EntityGeometry& out, const DrawnView& view) {
    out.xy.clear();
    out.st.clear();
    out.parts.clear();
    out.halfWidth = 0.0f;
    out.known = true;
    out.ringStep = 0;
    out.ringClipped = false;
    out.roadLimited = false;
    out.roadClipped = false;
    const TextureBinding* binding = entity.GetTexture();
    const TextureBinding* drawn = DrawnBinding(entity);
    GeometryBuilder build(out, drawn != nullptr);
    const EntityClass* kind = &entity.GetClass();
    if (kind == &Road::Class) {
        RoadGeometry(static_cast<const Road&>(entity), binding, view, build, out);
    } else if (kind == &KVPolygon::Class) {
        PolygonGeometry(static_cast<const KVPolygon&>(entity), binding, build);
    } else if (kind == &Building::Class || kind == &Sign::Class) {
        OutlineGeometry(entity, build);
    } else if (kind == &Tree::Class) {
        TreeGeometry(static_cast<const Tree&>(entity), view, build, out);
    } else {
        out.known = false;
    }
    ComputeBounds(out);
    out.revision = entity.Revision();
    out.hasBinding = binding != nullptr;
    out.bindingEnabled = binding && binding->enabled;
    out.bindingScale = binding ? binding->scale : 0.0;
    out.bindingTexture = binding ? binding->texture : nullptr;
}
