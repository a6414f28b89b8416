#include "SelectionProperties.h"

#include "BoundingBox.h"
#include "Entity.h"
#include "TextureBinding.h"
#include "ThreadPool.h"

#include <algorithm>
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

namespace {

// What a run of the entities has in common, and their bounds.
struct Common {
    bool any = false;
    SharedValue<const char*> kind;
    SharedNumber pivotX;
    SharedNumber pivotY;
    SharedValue<Vector3> colour;
    SharedValue<const Texture*> texture;
    bool allWidth = true;
    SharedNumber width;
    bool allBound = true;
    bool anyBound = false;
    SharedNumber scale;
    bool anyBounds = false;
    BoundingBox bounds;

    void Add(const Entity& entity, bool measure) {
        const bool first = !any;
        any = true;
        Take(kind, entity.GetClassName(), first);
        const Vector3 pivot = entity.GetPivot();
        Take(pivotX, pivot.x, first);
        Take(pivotY, pivot.y, first);
        Take(colour, entity.GetColour(), first);
        if (allWidth && entity.HasWidth()) {
            Take(width, entity.GetWidth(), first);
        } else {
            allWidth = false;
        }
        if (const TextureBinding* binding = entity.GetTexture()) {
            Take(scale, binding->scale, !anyBound);
            anyBound = true;
        } else {
            allBound = false;
        }
        const TextureBinding* drawn = entity.GetTexture();
        Take(texture, drawn && drawn->enabled ? drawn->texture : nullptr, first);
        if (BoundingBox box; measure && entity.GetBounds(box)) {
            Include(box);
        }
    }
    void Include(const BoundingBox& box) {
        if (!anyBounds) {
            bounds = box;
            anyBounds = true;
        } else {
            bounds.left = std::min(bounds.left, box.left);
            bounds.right = std::max(bounds.right, box.right);
            bounds.bottom = std::min(bounds.bottom, box.bottom);
            bounds.top = std::max(bounds.top, box.top);
        }
    }
    // The run that follows this one.
    void Add(const Common& next) {
        if (!next.any) {
            return;
        }
        if (!any) {
            *this = next;
            return;
        }
        Join(kind, next.kind);
        Join(pivotX, next.pivotX);
        Join(pivotY, next.pivotY);
        Join(colour, next.colour);
        Join(texture, next.texture);
        if (allWidth && next.allWidth) {
            Join(width, next.width);
        }
        allWidth = allWidth && next.allWidth;
        if (next.anyBound) {
            if (anyBound) {
                Join(scale, next.scale);
            } else {
                scale = next.scale;
            }
            anyBound = true;
        }
        allBound = allBound && next.allBound;
        if (next.anyBounds) {
            Include(next.bounds);
        }
    }
    template <typename T> static void Join(SharedValue<T>& shared, const SharedValue<T>& next) {
        shared.mixed = shared.mixed || next.mixed || !SameBits(shared.value, next.value);
    }
};

} // namespace

SelectionProperties ComputeSelectionProperties(const std::vector<Entity*>& entities,
                                               const std::optional<BoundingBox>* knownBounds) {
    // A large selection is looked at on several threads, a run of it each, the runs joined in order.
    ThreadPool& pool = ThreadPool::Shared();
    const std::size_t count = entities.size();
    const std::size_t parts = pool.Parts(count, 65536);
    std::vector<Common> runs(parts);
    pool.ForEach(parts, [&](std::size_t part) {
        for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i) {
            runs[part].Add(*entities[i], knownBounds == nullptr);
        }
    });
    Common all;
    for (const Common& run : runs) {
        all.Add(run);
    }
    SelectionProperties properties;
    properties.count = static_cast<int>(count);
    properties.kind = all.kind;
    properties.pivotX = all.pivotX;
    properties.pivotY = all.pivotY;
    properties.colour = all.colour;
    properties.texture = all.texture;
    if (all.any && all.allWidth) {
        properties.width = all.width;
    }
    if (all.any && all.allBound) {
        properties.textureScale = all.scale;
    }
    if (knownBounds != nullptr) {
        all.anyBounds = knownBounds->has_value();
        all.bounds = knownBounds->value_or(BoundingBox{});
    }
    if (all.anyBounds) {
        properties.positionX = SharedNumber{false, all.bounds.left};
        properties.positionY = SharedNumber{false, all.bounds.bottom};
    }
    return properties;
}

std::string PointRole(const Entity& entity, int index) {
    if (!entity.HasWidth()) {
        return {};
    }
    return index % 3 == 0 ? "joint " + std::to_string(index / 3 + 1) : "handle";
}
