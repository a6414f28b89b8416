#include "Tool.h"

#include <charconv>
#include <cmath>

Tool::~Tool() = default;

CursorShape Tool::GetCursor() const {
    return CursorShape::Arrow;
}

void Tool::Begin(ClientPoint startPoint_, ClientPoint pivotPoint_, const Vector3& startPosition_,
                 ToolView* view_, Entity* entity_) {
    if (entity_) {
        entity = entity_;
        backup = entity->CreateSame();
        backup->CopyFrom(*entity);
    }
    startPoint = startPoint_;
    pivotPoint = pivotPoint_;
    startPosition = startPosition_;
    view = view_;
}

void Tool::DrawOverlay(OverlayCanvas&) {}

void Tool::Track(ClientPoint, const Vector3& position, KeyFlags) {
    currentPosition = position;
    if (view) {
        view->Invalidate();
    }
}

void Tool::Finish() {}

void Tool::Revert() {
    if (HasEntity()) {
        // The pick index is the entity's place in its level, which the level may have changed since
        // the press; only the entity's own state goes back.
        const PickIndex place = entity->pickIndex;
        entity->CopyFrom(*backup);
        entity->pickIndex = place;
    }
}

void Tool::Reset() {
    Revert();
    if (view) {
        view->SetPointerPos(view->ClientToScreen(startPoint));
        view->Invalidate();
    }
}

std::string Tool::GetStatusText() const {
    return statusText;
}

bool Tool::CanUseOn(const Entity&, ClientPoint, const Vector3&, double) const {
    return true;
}

std::string Tool::FormatStatus(std::string_view pattern, std::initializer_list<double> values) {
    constexpr std::string_view fixed = "%.2f";
    constexpr std::string_view integer = "%i";
    std::string out;
    auto value = values.begin();
    char buffer[400];
    while (!pattern.empty()) {
        const bool isFixed = pattern.starts_with(fixed);
        const bool isInteger = pattern.starts_with(integer);
        if ((isFixed || isInteger) && value != values.end()) {
            // A double's fixed form has at most 309 digits before the point, so the buffer always suffices.
            const auto result =
                isFixed ? std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed, 2)
                        : std::to_chars(buffer, buffer + sizeof buffer,
                                        static_cast<long long>(std::trunc(*value)));
            out.append(buffer, result.ptr);
            pattern.remove_prefix(isFixed ? fixed.size() : integer.size());
            ++value;
        } else {
            out += pattern.front();
            pattern.remove_prefix(1);
        }
    }
    return out;
}
