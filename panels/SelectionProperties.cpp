#include "SelectionProperties.h"

#include "BoundingBox.h"
#include "Entity.h"
#include "TextureBinding.h"

#include <bit>
#include <cstring>

namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool SameBits(const Vector3& a, const Vector3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
bool SameBits(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}
bool SameBits(const Texture* a, const Texture* b) {
    return a == b;
}

template <typename T> void Take(SharedValue<T>& shared, const T& value, bool first) {
    if (first) {
        shared.value = value;
    } else if (!shared.mixed && !SameBits(shared.value, value)) {
        shared.mixed = true;
    }
}

} // namespace

SelectionProperties ComputeSelectionProperties(const std::vector<Entity*>& entities) {
    SelectionProperties properties;
    properties.count = static_cast<int>(entities.size());
    bool anyBounds = false;
    BoundingBox all;
    SharedNumber width;
    SharedNumber scale;
    bool allWidth = true;
    bool allBound = true;
    bool firstTexture = true;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Entity& entity = *entities[i];
        const bool first = i == 0;
        Take(properties.kind, entity.GetClassName(), first);
        const Vector3 pivot = entity.GetPivot();
        Take(properties.pivotX, pivot.x, first);
        Take(properties.pivotY, pivot.y, first);
        Take(properties.colour, entity.GetColour(), first);
        if (allWidth && entity.HasWidth()) {
            Take(width, entity.GetWidth(), first);
        } else {
            allWidth = false;
        }
        if (const TextureBinding* binding = entity.GetTexture()) {
            Take(scale, binding->scale, firstTexture);
            firstTexture = false;
        } else {
            allBound = false;
        }
        const TextureBinding* drawn = entity.GetTexture();
        Take(properties.texture, drawn && drawn->enabled ? drawn->texture : nullptr, first);
        BoundingBox box;
        if (entity.GetBounds(box)) {
            if (!anyBounds) {
                all = box;
                anyBounds = true;
            } else {
                all.left = std::min(all.left, box.left);
                all.right = std::max(all.right, box.right);
                all.bottom = std::min(all.bottom, box.bottom);
                all.top = std::max(all.top, box.top);
            }
        }
    }
    if (!entities.empty() && allWidth) {
        properties.width = width;
    }
    if (!entities.empty() && allBound) {
        properties.textureScale = scale;
    }
    if (anyBounds) {
        properties.positionX = SharedNumber{false, all.left};
        properties.positionY = SharedNumber{false, all.bottom};
    }
    return properties;
}

std::string PointRole(const Entity& entity, int index) {
    if (!entity.HasWidth()) {
        return {};
    }
    return index % 3 == 0 ? "joint " + std::to_string(index / 3 + 1) : "handle";
}
