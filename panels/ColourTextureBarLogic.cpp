#include "ColourTextureBarLogic.h"

#include "CdocMain.h"
#include "Entity.h"

#include <memory>

namespace {

void Changed(CdocMain& document, Entity& entity) {
    document.SetModifiedFlag(true);
    document.EntityChanged(entity);
    document.RefreshAll();
}

} // namespace

BarContents ContentsOf(const Entity& entity) {
    BarContents contents;
    contents.swatch = SwatchFromColour(entity.GetColour());
    const TextureBinding* binding = entity.GetTexture();
    contents.textureEnabled = binding != nullptr && binding->enabled;
    contents.selectTexture = binding != nullptr;
    if (binding != nullptr) {
        contents.texture = binding->texture;
        contents.scale = binding->scale;
    }
    return contents;
}

bool SetTextureEnabled(CdocMain& document, Entity& entity, bool ticked, const Texture* listTexture) {
    TextureBinding* binding = entity.GetTexture();
    bool made = false;
    if (ticked) {
        if (binding != nullptr) {
            binding->enabled = true;
        } else {
            auto fresh = std::make_unique<TextureBinding>();
            fresh->texture = listTexture;
            entity.SetTexture(std::move(fresh));
            made = true;
        }
    } else if (binding != nullptr) {
        binding->enabled = false;
    }
    Changed(document, entity);
    return made;
}

void ChooseTexture(CdocMain& document, Entity& entity, const Texture* texture) {
    TextureBinding* binding = entity.GetTexture();
    if (binding == nullptr || binding->texture == texture) {
        return;
    }
    binding->texture = texture;
    Changed(document, entity);
}

void SetTextureScale(CdocMain& document, Entity& entity, double scale) {
    TextureBinding* binding = entity.GetTexture();
    if (binding == nullptr) {
        return;
    }
    binding->scale = scale;
    Changed(document, entity);
}

void SetEntityColour(CdocMain& document, Entity& entity, SwatchColour swatch) {
    entity.SetColour(ColourFromSwatch(swatch));
    // Marked modified like every other change of the bar, so that closing the level asks before the
    // colour is lost.
    Changed(document, entity);
}
