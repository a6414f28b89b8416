#include "GridDrawing.h"

#include "ViewCamera.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kGrey[3] = {0.35f, 0.35f, 0.35f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr float kLightGrey[3] = {0.7f, 0.7f, 0.7f};

class GridLines {
public:
    void Add(bool vertical, double at, double from, double to, const float* colour) {
        if (vertical) {
            Vertex(at, from, colour);
            Vertex(at, to, colour);
        } else {
            Vertex(from, at, colour);
            Vertex(to, at, colour);
        }
    }
    void Draw(float lineWidth) const {
        if (xy.empty()) {
            return;
        }
        glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glDisable(GL_TEXTURE_2D);
        glLineWidth(lineWidth);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_DOUBLE, 0, xy.data());
        glColorPointer(3, GL_FLOAT, 0, rgb.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(xy.size() / 2));
        glPopClientAttrib();
        glPopAttrib();
    }

private:
    void Vertex(double x, double y, const float* colour) {
        xy.push_back(x);
        xy.push_back(y);
        rgb.insert(rgb.end(), colour, colour + 3);
    }
    std::vector<double> xy;
    std::vector<float> rgb;
};

// One run of lines from the axis outwards (direction +1 or -1) up to the edge `far`, across the view
// from `from` to `to`. `near` is the view's edge on the axis side, pixels the view's size in pixels
// along the run and levelToPixel maps a coordinate of the run to its pixel position.
struct Run {
    bool vertical;
    int direction;
    double step;
    double nearEdge;
    double farEdge;
    double from;
    double to;
    int pixels;
    double pixelsPerUnit;
    double origin; // the coordinate at pixel position 0

    double Pixel(double v) const { return (v - origin) * pixelsPerUnit; }
    double Coordinate(double pixel) const { return origin + pixel / pixelsPerUnit; }
    bool Beyond(double v) const { return direction > 0 ? v > farEdge : v < farEdge; }
};

void DrawRun(const Run& run, GridLines& lines) {
    const double s = run.step * run.direction;
    lines.Add(run.vertical, 0.0, run.from, run.to, kWhite);
    double last = 0.0;
    const double stepPixels = run.step * run.pixelsPerUnit;
    if (stepPixels >= 1.0) {
        double v = s;
        // Far from the axis, start one line before the view instead of walking there line by line.
        const double before = run.nearEdge / run.step;
        if (run.direction * run.nearEdge > 0.0 && std::abs(before) > 4.0 * (run.pixels + 2)) {
            v = (run.direction > 0 ? std::floor(before) - 1.0 : std::ceil(before) + 1.0) * run.step;
        }
        // Every line of the view plus a few: the bound also ends runs whose additions stop moving.
        const long long limit = static_cast<long long>(run.pixels / stepPixels) + 8 + 4LL * (run.pixels + 2);
        for (long long n = 0; !run.Beyond(v) && n < limit; ++n) {
            lines.Add(run.vertical, v, run.from, run.to, kGrey);
            v += s;
        }
        // Where the run stopped, one step back, as the line it drew last.
        last = v - s;
    } else if (stepPixels > 0.0) {
        // Lines closer than a pixel: every pixel between the axis and the last line shows a grey line.
        const double k = std::floor(std::abs(run.farEdge) / run.step);
        last = k * s;
        if (k >= 1.0) {
            lines.Add(run.vertical, s, run.from, run.to, kGrey);
            const double axisPixel = std::floor(run.Pixel(0.0));
            const double lastPixel = std::floor(run.Pixel(last));
            double p = axisPixel + run.direction;
            if (run.direction > 0) {
                p = std::max(p, -1.0);
                for (const double end = std::min(lastPixel - 1.0, run.pixels + 1.0); p <= end; p += 1.0) {
                    lines.Add(run.vertical, run.Coordinate(p + 0.5), run.from, run.to, kGrey);
                }
            } else {
                p = std::min(p, run.pixels + 1.0);
                for (const double end = std::max(lastPixel + 1.0, -1.0); p >= end; p -= 1.0) {
                    lines.Add(run.vertical, run.Coordinate(p + 0.5), run.from, run.to, kGrey);
                }
            }
        }
    }
    lines.Add(run.vertical, last, run.from, run.to, kLightGrey);
}

} // namespace

double GridThinning(double spacing) {
    if (!(spacing > 0.0) || !std::isfinite(spacing)) {
        return 1.0;
    }
    double k = 1.0;
    for (int i = 0; k * spacing < kMinGridSpacing && std::isfinite(k); ++i) {
        k *= i % 3 == 1 ? 2.5 : 2.0;
    }
    return std::isfinite(k) ? k : 1.0;
}

void DrawGrid(const ViewCamera& camera, float lineWidth) {
    const BoundingBox& box = camera.viewBox;
    const OrthoProjection& projection = camera.GetProjection();
    const double s = camera.gridStep;
    const double width = projection.right - projection.left;
    const double height = projection.top - projection.bottom;
    if (!(s > 0.0) || !std::isfinite(s) || camera.clientWidth <= 0 || camera.clientHeight <= 0 ||
        !(width > 0.0) || !(height > 0.0) || !std::isfinite(box.left) || !std::isfinite(box.right) ||
        !std::isfinite(box.bottom) || !std::isfinite(box.top) || !std::isfinite(width) ||
        !std::isfinite(height)) {
        return;
    }
    // Pixel positions of level coordinates under the projection and zoom.
    const LevelWindowMap map = camera.WindowMap();
    const double xPixels = map.scaleX * map.zoom;
    const double yPixels = map.scaleY * map.zoom;
    const double xOrigin = map.left / map.zoom;
    const double yOrigin = map.bottom / map.zoom;
    // A view at zoom 1 draws every line, as it always has.
    const double xStep = camera.zoom == 1.0 ? s : s * GridThinning(s * xPixels);
    const double yStep = camera.zoom == 1.0 ? s : s * GridThinning(s * yPixels);
    GridLines lines;
    if (box.right >= 0.0) {
        DrawRun(
            {true, +1, xStep, box.left, box.right, box.bottom, box.top, camera.clientWidth, xPixels, xOrigin},
            lines);
    }
    if (box.left <= 0.0) {
        DrawRun(
            {true, -1, xStep, box.right, box.left, box.bottom, box.top, camera.clientWidth, xPixels, xOrigin},
            lines);
    }
    if (box.bottom <= 0.0) {
        DrawRun({false, -1, yStep, box.top, box.bottom, box.left, box.right, camera.clientHeight, yPixels,
                 yOrigin},
                lines);
    }
    if (box.top >= 0.0) {
        DrawRun({false, +1, yStep, box.bottom, box.top, box.left, box.right, camera.clientHeight, yPixels,
                 yOrigin},
                lines);
    }
    lines.Draw(lineWidth);
}
