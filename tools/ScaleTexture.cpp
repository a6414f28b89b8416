#include "ScaleTexture.h"

#include "TextureBinding.h"

namespace {
constexpr double kScalePerUnit = 0.004;
} // namespace

CursorShape ScaleTexture::GetCursor() const {
    return CursorShape::SizeWE;
}

void ScaleTexture::Track(ClientPoint point, const Vector3& position, KeyFlags) {
    if (HasEntity()) {
        const Vector3 d = position - startPosition;
        const TextureBinding* before = backup->GetTexture();
        const TextureBinding* binding = entity->GetTexture();
        // Without a binding there is nothing to scale, and the status text stays as it was.
        if (before && binding) {
            const double s = before->scale + kScalePerUnit * d.x;
            entity->ChangeTexture()->scale = s;
            statusText = FormatStatus("Texture scale is %.2f", {s});
        }
    }
    Tool::Track(point, position, 0);
}

bool ScaleTexture::CanUseOn(const Entity& target, ClientPoint, const Vector3&, double) const {
    return target.HasTexture();
}
