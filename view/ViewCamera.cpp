#include "ViewCamera.h"

#include "EditController.h"
#include "StatusText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A whole number of pixels as an int, saturating at its ends instead of overflowing; NaN is 0.
int SaturateToInt(double value) {
    if (!(value == value)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (value <= lowest) {
        return std::numeric_limits<int>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

// A pixel coordinate within a millionth of a pixel of a pixel edge lies on it: a corner that
// ClientToLevel gave comes back through the division a few last bits off either side.
double OnEdge(double pixels) {
    const double edge = std::round(pixels);
    return std::abs(pixels - edge) <= 1e-6 ? edge : pixels;
}

} // namespace

void ViewCamera::Resize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    SetProjection(width, height);
}

bool ViewCamera::SetProjection(int width, int height) {
    if (width == 0 && height == 0) {
        return false;
    }
    // viewBox always covers the whole client area, odd sizes too, at zoom pixels a unit: the
    // conversions and the picture then agree at every pixel. The first size puts the level origin
    // width / 2 pixels from the left and height / 2 from the bottom (an odd size's extra unit goes
    // to the right and the top); a resize keeps the level point at that corner where it was, so
    // that the picture stays on its pixel grid instead of moving half a pixel when a size turns
    // from odd to even or back.
    Vector3 middle;
    if (!projectionPending) {
        middle =
            Vector3(viewBox.left + (clientWidth / 2) / zoom, viewBox.bottom + (clientHeight / 2) / zoom, 0.0);
    }
    projectionPending = false;
    clientWidth = width;
    clientHeight = height;
    const double left = middle.x - (width / 2) / zoom;
    const double bottom = middle.y - (height / 2) / zoom;
    viewBox.Set(left, bottom, left + width / zoom, bottom + height / zoom);
    ProjectViewBox();
    return true;
}

void ViewCamera::ProjectViewBox() {
    projection = {viewBox.left * zoom, viewBox.right * zoom, viewBox.bottom * zoom, viewBox.top * zoom};
}

void ViewCamera::PlaceAround(const Vector3& c) {
    const double halfWidth = clientWidth / 2.0 / zoom;
    const double halfHeight = clientHeight / 2.0 / zoom;
    viewBox.Set(c.x - halfWidth, c.y - halfHeight, c.x + halfWidth, c.y + halfHeight);
    ProjectViewBox();
}

void ViewCamera::ZoomAbout(double newZoom, ClientPoint point) {
    if (projectionPending || clientWidth <= 0 || clientHeight <= 0 || !(newZoom == newZoom)) {
        return;
    }
    const Vector3 anchor = ClientToLevel(point, false);
    zoom = std::clamp(newZoom, kMinZoom, kMaxZoom);
    // The same fractions of the new viewBox as ClientToLevel takes of the old one.
    const double fx = double(point.x) / clientWidth;
    const double fy = (double(clientHeight) - point.y) / clientHeight;
    const double width = clientWidth / zoom;
    const double height = clientHeight / zoom;
    const double left = anchor.x - fx * width;
    const double bottom = anchor.y - fy * height;
    viewBox.Set(left, bottom, left + width, bottom + height);
    ProjectViewBox();
}

void ViewCamera::ZoomAboutCentre(double newZoom) {
    if (projectionPending || !(newZoom == newZoom)) {
        return;
    }
    const Vector3 c = viewBox.Centre();
    zoom = std::clamp(newZoom, kMinZoom, kMaxZoom);
    PlaceAround(c);
}

void ViewCamera::CentreOn(const Vector3& centre) {
    if (projectionPending || !std::isfinite(centre.x) || !std::isfinite(centre.y)) {
        return;
    }
    PlaceAround(centre);
}

bool ViewCamera::Fit(const BoundingBox& bounds) {
    const double width = bounds.right - bounds.left;
    const double height = bounds.top - bounds.bottom;
    // An infinite or NaN edge makes the width or height non-finite, so testing the two differences
    // covers the four edges.
    if (projectionPending || !std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0) {
        return false;
    }
    // Bounds without any size skip this block and keep the current zoom.
    if (width > 0 || height > 0) {
        // 5% of the bounds' size on each side.
        const double fitX = width > 0 ? clientWidth / (width * 1.1) : kMaxZoom;
        // A flat side puts no limit on the zoom, so the other side decides. For a client area of
        // 800 x 600 and bounds of 1000 x 100, fitX is about 0.73 and fitY about 5.45, and the
        // smaller one shows both sides whole.
        const double fitY = height > 0 ? clientHeight / (height * 1.1) : kMaxZoom;
        zoom = std::clamp(std::min(fitX, fitY), kMinZoom, kMaxZoom);
    }
    PlaceAround(bounds.Centre());
    return true;
}

void ViewCamera::ResetView() {
    zoom = 1.0;
    // Marking the projection as pending makes SetProjection take its first-size branch. While the
    // client size is still 0 x 0 the mark stays set, and the first real size does the centring.
    projectionPending = true;
    SetProjection(clientWidth, clientHeight);
}

std::string ViewCamera::ZoomText() const {
    const double percent = zoom * 100.0;
    return FormatStatus(percent < 10.0 ? "%.2f%%" : "%.0f%%", {percent});
}

ViewViewport ViewCamera::GetViewport(double devicePixelRatio) const {
    return {0, 0, static_cast<int>(std::lround(clientWidth * devicePixelRatio)),
            static_cast<int>(std::lround(clientHeight * devicePixelRatio))};
}

LevelWindowMap ViewCamera::WindowMap() const {
    return {zoom,
            projection.left,
            projection.right,
            projection.bottom,
            projection.top,
            clientWidth / (projection.right - projection.left),
            clientHeight / (projection.top - projection.bottom)};
}

bool ViewCamera::SnapRuleApplies(const EditController* controller) {
    if (controller == nullptr) {
        return false;
    }
    return controller->GetMode() == ModeCreate ||
           (controller->GetMode() == ModeTool && controller->GetTool() != nullptr);
}

Vector3 ViewCamera::ClientToLevel(ClientPoint point, bool snapRuleApplies) const {
    const double u = point.x;
    const double v = double(clientHeight) - point.y;
    // Multiplied before divided: whole pixels at one unit a pixel give whole units.
    const Vector3 position(u * (viewBox.right - viewBox.left) / clientWidth + viewBox.left,
                           v * (viewBox.top - viewBox.bottom) / clientHeight + viewBox.bottom, 0.0);
    return snapToGrid && snapRuleApplies ? SnapToGrid(position) : position;
}

bool ViewCamera::LevelToClient(const Vector3& position, ClientPoint& point) const {
    // Written as a negated inside test so that a NaN coordinate counts as outside.
    if (!(viewBox.left <= position.x && position.x <= viewBox.right && viewBox.bottom <= position.y &&
          position.y <= viewBox.top)) {
        return false;
    }
    point = LevelToClientAnywhere(position);
    return true;
}

ClientPoint ViewCamera::LevelToClientAnywhere(const Vector3& position) const {
    const double x = OnEdge((position.x - viewBox.left) * clientWidth / (viewBox.right - viewBox.left));
    const double y = OnEdge((position.y - viewBox.bottom) * clientHeight / (viewBox.top - viewBox.bottom));
    // The pixel drawn there: the column at or left of x, the row whose top edge is at or above y, the
    // corner that ClientToLevel gives for that pixel.
    return {SaturateToInt(std::floor(x)), SaturateToInt(clientHeight - std::ceil(y))};
}

Vector3 ViewCamera::SnapToGrid(const Vector3& p) const {
    const double s = gridStep;
    const double h = s * 0.5;
    // Shifting by half a step turns truncation into rounding to the nearest grid point. With a
    // step of 25, 30 becomes 42.5 with remainder 17.5, and 30 - 17.5 + 12.5 gives 25.
    const double gx = std::fmod(p.x + h, s);
    const double gy = std::fmod(p.y + h, s);
    Vector3 q(p.x - gx, p.y - gy, 0.0);
    // fmod keeps the sign of its first argument, so below -h the remainder is zero or negative and
    // the half step is taken off instead: -30 leaves -17.5, then -12.5, then -25.
    q.x = p.x < -h ? q.x - h : q.x + h;
    q.y = p.y < -h ? q.y - h : q.y + h;
    return q;
}

ClientPoint ViewCamera::SnappedClientPoint(ClientPoint point, bool snapRuleApplies) const {
    if (snapToGrid) {
        // When the snapped position is out of view, LevelToClient leaves point as the caller
        // passed it.
        LevelToClient(ClientToLevel(point, snapRuleApplies), point);
    }
    return point;
}

void ViewCamera::Pan(ClientPoint from, ClientPoint to) {
    // Dividing by zoom turns picture pixels into level units: a step of 25 at zoom 1 moves the
    // view 1.25 units per mouse pixel.
    const double f = gridStep * 0.05 / zoom;
    const double dx = (from.x - to.x) * f;
    viewBox.left += dx;
    viewBox.right += dx;
    // The operands are swapped compared with dx because client y grows downwards.
    const double dy = (to.y - from.y) * f;
    viewBox.bottom += dy;
    viewBox.top += dy;
    ProjectViewBox();
}

void ViewCamera::PanByViewSize(double widths, double heights) {
    const double dx = widths * (viewBox.right - viewBox.left);
    const double dy = heights * (viewBox.top - viewBox.bottom);
    viewBox.left += dx;
    viewBox.right += dx;
    viewBox.bottom += dy;
    viewBox.top += dy;
    ProjectViewBox();
}

void ViewCamera::MoveBy(const Vector3& offset) {
    viewBox.left += offset.x;
    viewBox.right += offset.x;
    viewBox.bottom += offset.y;
    viewBox.top += offset.y;
    projection = {projection.left + offset.x, projection.right + offset.x, projection.bottom + offset.y,
                  projection.top + offset.y};
}

// Steps of 1, 2.5, 5 and 7.5 times a power of ten stay in the series: from 25, coarser gives 50,
// 75, 100, 250, 500, ... and finer 10, 7.5, 5, 2.5, 1, 0.75, ...; any other step moves by 2.5
// times the power of ten at or below it.
void ViewCamera::ChangeGridStep(int direction) {
    if (direction == 0) {
        return;
    }
    double s = gridStep;
    const double b = std::pow(10.0, std::floor(std::log10(s)));
    const double i = 2.5 * b;
    // At an exact power of ten the next coarser step is 2.5 times it, not the sum: 100 is set to 0
    // here and becomes 250 below, where adding would give 350.
    if (direction > 0 && s - b == 0) {
        s = 0;
    }
    s = i * direction + s;
    if (direction < 0) {
        // From 25 the subtraction gives 0, and the power of ten itself, 10, is the next finer
        // step.
        if (s == 0) {
            s = b;
        } else if (s - b <= 0) {
            // The subtraction reached or passed the power of ten, so the step drops to three
            // quarters of it: 10 gives 7.5.
            s = b - b * 0.1 * 2.5;
        }
    }
    // Past the largest doubles the next coarser step would be infinite, and every snapped
    // position NaN: the series ends at its last finite member.
    if (std::isfinite(s)) {
        gridStep = s;
    }
}

bool ViewCamera::SetGridStep(double step) {
    // Zero would make the remainder in SnapToGrid NaN, and ChangeGridStep takes the logarithm of
    // the step. The negated comparison rejects NaN as well.
    if (!(step > 0) || !std::isfinite(step)) {
        return false;
    }
    gridStep = step;
    return true;
}

std::string ViewCamera::GridStepText() const {
    return FormatStatus("%.2f", {gridStep});
}
