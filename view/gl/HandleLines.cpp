#include "HandleLines.h"

#include "ClientPixels.h"
#include "Entity.h"
#include "RenderFrame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A control point marker covers this many client pixels each side of its point's pixel corner.
constexpr double kMarkerHalf = 3.0;

struct ClientPosition {
    double x = 0.0;
    double y = 0.0;
};

// The centre of the client pixel a marker at position is drawn around. Near the view it is the
// camera's own pixel, so that the lines meet the markers exactly; far away (where that pixel
// saturates) the unrounded place, so that a line towards it keeps its direction.
ClientPosition PixelCentre(const ViewCamera& camera, const Vector3& position) {
    const BoundingBox& view = camera.viewBox;
    const double width = view.right - view.left;
    const double height = view.top - view.bottom;
    if (view.left - width <= position.x && position.x <= view.right + width &&
        view.bottom - height <= position.y && position.y <= view.top + height) {
        const ClientPoint p = camera.LevelToClientAnywhere(position);
        return {p.x + 0.5, p.y + 0.5};
    }
    return {(position.x - view.left) * camera.clientWidth / width,
            camera.clientHeight - (position.y - view.bottom) * camera.clientHeight / height};
}

// How far along the ray from a to b it leaves the square of half size half around a's marker (its
// point's pixel corner lies half a pixel up and left of a); infinite when b lies on a.
double LeaveMarker(ClientPosition a, ClientPosition b, double half) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double t = std::numeric_limits<double>::infinity();
    if (dx > 0.0) {
        t = std::min(t, (half - 0.5) / dx);
    } else if (dx < 0.0) {
        t = std::min(t, (-half - 0.5) / dx);
    }
    if (dy > 0.0) {
        t = std::min(t, (half - 0.5) / dy);
    } else if (dy < 0.0) {
        t = std::min(t, (-half - 0.5) / dy);
    }
    return t;
}

// Narrows [t0, t1] of the line from a to b to its part within lo <= a + t (b - a) <= hi on one axis.
bool ClipAxis(double a, double b, double lo, double hi, double& t0, double& t1) {
    const double d = b - a;
    if (d == 0.0) {
        return lo <= a && a <= hi;
    }
    double enter = (lo - a) / d;
    double leave = (hi - a) / d;
    if (enter > leave) {
        std::swap(enter, leave);
    }
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    return t0 < t1;
}

} // namespace

void DrawHandleLines(const RenderFrame& frame, const Entity& road, bool banded) {
    const ViewCamera& camera = frame.camera;
    const BoundingBox& view = camera.viewBox;
    if (!(view.right > view.left && view.top > view.bottom) || camera.clientWidth <= 0 ||
        camera.clientHeight <= 0) {
        return;
    }
    const double ratio = frame.devicePixelRatio > 0.0 ? frame.devicePixelRatio : 1.0;
    const float width = static_cast<float>(std::max(1.0, std::round(ratio)));
    // A line wider than a physical pixel spreads sideways into a marker's square by half its width;
    // a little more keeps rounding from putting an end inside.
    const double half = kMarkerHalf + (width > 1.0f ? width / (2.0 * ratio) : 0.0) + 0.01;
    // A pixel's worth of level units around the view: a line beyond it has no pixel in the view.
    const double marginX = (view.right - view.left) / camera.clientWidth;
    const double marginY = (view.top - view.bottom) / camera.clientHeight;
    // A line no more than half a marker long either way lies within the markers at its ends, as do
    // all of a road's lines zoomed out.
    const double shortX = kMarkerHalf * marginX;
    const double shortY = kMarkerHalf * marginY;

    std::vector<float> lines;
    const auto add = [&](const Vector3& joint, const Vector3& handle) {
        if (std::max(joint.x, handle.x) < view.left - marginX ||
            std::min(joint.x, handle.x) > view.right + marginX ||
            std::max(joint.y, handle.y) < view.bottom - marginY ||
            std::min(joint.y, handle.y) > view.top + marginY ||
            (std::abs(joint.x - handle.x) <= shortX && std::abs(joint.y - handle.y) <= shortY)) {
            return;
        }
        const ClientPosition a = PixelCentre(camera, joint);
        const ClientPosition b = PixelCentre(camera, handle);
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
            return;
        }
        double t0 = LeaveMarker(a, b, half);
        double t1 = 1.0 - LeaveMarker(b, a, half);
        // What lies in the client area, with room for a marker at its edge, goes to GL as floats.
        if (!(t0 < t1) || !ClipAxis(a.x, b.x, -2.0 * half, camera.clientWidth + 2.0 * half, t0, t1) ||
            !ClipAxis(a.y, b.y, -2.0 * half, camera.clientHeight + 2.0 * half, t0, t1)) {
            return;
        }
        lines.push_back(static_cast<float>(a.x + t0 * (b.x - a.x)));
        lines.push_back(static_cast<float>(a.y + t0 * (b.y - a.y)));
        lines.push_back(static_cast<float>(a.x + t1 * (b.x - a.x)));
        lines.push_back(static_cast<float>(a.y + t1 * (b.y - a.y)));
    };
    const std::vector<Vector3>& points = road.Points();
    for (std::size_t joint = 0; joint < points.size(); joint += 3) {
        if (joint > 0) {
            add(points[joint], points[joint - 1]);
        }
        if (joint + 1 < points.size()) {
            add(points[joint], points[joint + 1]);
        }
    }
    if (lines.empty()) {
        return;
    }

    BeginXorClientPixels(frame, banded);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 2));
    glPopClientAttrib();
    EndClientPixels();
}
