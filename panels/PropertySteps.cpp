#include "PropertySteps.h"

#include "Entity.h"
#include "HistorySteps.h"
#include "SelectionProperties.h"
#include "TextureBinding.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

constexpr const char* kNotFinite = "The value would not be a finite number";

// The entity's own value of a per-entity field; false when it has no such field.
bool OwnValue(const Entity& entity, const PropertyEdit& edit, double& out) {
    switch (edit.field) {
    case PropertyField::PivotX:
        out = entity.GetPivot().x;
        return true;
    case PropertyField::PivotY:
        out = entity.GetPivot().y;
        return true;
    case PropertyField::Width:
        out = entity.GetWidth();
        return entity.HasWidth();
    case PropertyField::TextureScale:
        out = entity.GetTexture() ? entity.GetTexture()->scale : 0.0;
        return entity.GetTexture() != nullptr;
    case PropertyField::PointX:
    case PropertyField::PointY:
        if (edit.point < 0 || edit.point >= entity.GetPointCount()) {
            return false;
        }
        out = edit.field == PropertyField::PointX ? entity.GetPoint(edit.point).x
                                                  : entity.GetPoint(edit.point).y;
        return true;
    case PropertyField::PositionX:
    case PropertyField::PositionY:
        break;
    }
    return false;
}

void SetValue(Entity& state, const PropertyEdit& edit, double value) {
    switch (edit.field) {
    case PropertyField::PivotX:
        state.SetPivot({value, state.GetPivot().y, state.GetPivot().z});
        break;
    case PropertyField::PivotY:
        state.SetPivot({state.GetPivot().x, value, state.GetPivot().z});
        break;
    case PropertyField::Width:
        state.SetWidth(value);
        break;
    case PropertyField::TextureScale:
        state.GetTexture()->scale = value;
        break;
    case PropertyField::PointX:
    case PropertyField::PointY: {
        Vector3 p = state.GetPoint(edit.point);
        (edit.field == PropertyField::PointX ? p.x : p.y) = value;
        state.SetPoint(p, edit.point);
        // As after reshaping: the pivot is the centre of the points again.
        state.RecalculatePivot();
        break;
    }
    case PropertyField::PositionX:
    case PropertyField::PositionY:
        break;
    }
}

std::unique_ptr<HistoryStep> OneStep(std::string name, std::vector<std::unique_ptr<HistoryStep>> steps) {
    if (steps.empty()) {
        return nullptr;
    }
    if (steps.size() == 1) {
        return std::move(steps.front());
    }
    return MakeCompositeStep(std::move(name), std::move(steps));
}

std::unique_ptr<HistoryStep> PositionStep(const std::vector<Entity*>& entities, const PropertyEdit& edit,
                                          std::string& refusal) {
    const SelectionProperties properties = ComputeSelectionProperties(entities);
    const bool x = edit.field == PropertyField::PositionX;
    const std::optional<SharedNumber>& own = x ? properties.positionX : properties.positionY;
    if (!own) {
        return nullptr;
    }
    const double target = edit.entry.ApplyTo(own->value);
    const double distance = target - own->value;
    if (!std::isfinite(target) || !std::isfinite(distance)) {
        refusal = kNotFinite;
        return nullptr;
    }
    if (distance == 0.0) {
        return nullptr;
    }
    const Vector3 offset{x ? distance : 0.0, x ? 0.0 : distance, 0.0};
    for (const Entity* entity : entities) {
        const Vector3 pivot = entity->GetPivot() + offset;
        if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y)) {
            refusal = kNotFinite;
            return nullptr;
        }
        for (const Vector3& point : entity->Points()) {
            const Vector3 moved = point + offset;
            if (!std::isfinite(moved.x) || !std::isfinite(moved.y)) {
                refusal = kNotFinite;
                return nullptr;
            }
        }
    }
    return MakeTranslationStep(PropertyStepName(edit), entities, offset);
}

} // namespace

std::string PropertyStepName(const PropertyEdit& edit) {
    switch (edit.field) {
    case PropertyField::PositionX:
    case PropertyField::PositionY:
        return "Position";
    case PropertyField::PivotX:
    case PropertyField::PivotY:
        return "Pivot";
    case PropertyField::Width:
        return "Width";
    case PropertyField::TextureScale:
        return "Texture scale";
    case PropertyField::PointX:
    case PropertyField::PointY:
        break;
    }
    return "Point " + std::to_string(edit.point + 1);
}

std::unique_ptr<HistoryStep> MakePropertyStep(const std::vector<Entity*>& entities, const PropertyEdit& edit,
                                              std::string& refusal) {
    refusal.clear();
    if (edit.field == PropertyField::PositionX || edit.field == PropertyField::PositionY) {
        return PositionStep(entities, edit, refusal);
    }
    const std::string name = PropertyStepName(edit);
    std::vector<std::unique_ptr<HistoryStep>> steps;
    for (Entity* entity : entities) {
        double own = 0.0;
        if (!OwnValue(*entity, edit, own)) {
            continue;
        }
        const double value = edit.entry.ApplyTo(own);
        if (!std::isfinite(value)) {
            refusal = kNotFinite;
            return nullptr;
        }
        if (SameBits(value, own)) {
            continue;
        }
        std::unique_ptr<Entity> state = CopyEntityState(*entity);
        SetValue(*state, edit, value);
        const Vector3 pivot = state->GetPivot();
        if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y)) {
            refusal = kNotFinite;
            return nullptr;
        }
        steps.push_back(MakeEntityStateStep(name, *entity, std::move(state)));
    }
    return OneStep(name, std::move(steps));
}

std::string HexColour(const Vector3& colour) {
    const SwatchColour swatch = SwatchFromColour(colour);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", SwatchRed(swatch), SwatchGreen(swatch),
                  SwatchBlue(swatch));
    return text;
}

std::optional<SwatchColour> ParseHexColour(std::string_view text, std::string& error) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    int bytes[3] = {0, 0, 0};
    bool ok = text.size() == 6;
    for (std::size_t i = 0; ok && i < 6; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        ok = digit >= 0;
        bytes[i / 2] = bytes[i / 2] * 16 + digit;
    }
    if (!ok) {
        error = "A colour is \"#\" and six hexadecimal digits, as #FF8000";
        return std::nullopt;
    }
    return MakeSwatch(bytes[0], bytes[1], bytes[2]);
}

std::unique_ptr<HistoryStep> MakeColourPropertyStep(const std::vector<Entity*>& entities,
                                                    SwatchColour swatch) {
    const Vector3 colour = ColourFromSwatch(swatch);
    std::vector<Entity*> changed;
    for (Entity* entity : entities) {
        const Vector3 own = entity->GetColour();
        if (!SameBits(own.x, colour.x) || !SameBits(own.y, colour.y) || !SameBits(own.z, colour.z)) {
            changed.push_back(entity);
        }
    }
    if (changed.empty()) {
        return nullptr;
    }
    return MakeColourStep("Colour", std::move(changed), colour);
}
