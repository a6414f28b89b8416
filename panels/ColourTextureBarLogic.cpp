#include "ColourTextureBarLogic.h"

#include "CdocMain.h"
#include "Entity.h"
#include "HistorySteps.h"

#include <cstring>
#include <optional>

namespace {

// The entity is to have binding: a step named name when that changes it. One that leaves the entity
// as it was adds none and leaves the level unmodified.
void ChangeBinding(CdocMain& document, Entity& entity, std::optional<TextureBinding> binding,
                   const char* name) {
    if (SameBinding(binding ? &*binding : nullptr, entity.GetTexture())) {
        document.EntityChanged(entity);
    } else {
        document.Apply(MakeTextureStep(StepName(name, entity), {{&entity, std::move(binding)}}));
    }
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
    const TextureBinding* now = entity.GetTexture();
    std::optional<TextureBinding> binding;
    if (now != nullptr) {
        binding = *now;
        binding->enabled = ticked;
    } else if (ticked) {
        binding.emplace();
        binding->texture = listTexture;
    }
    const bool made = now == nullptr && binding.has_value();
    ChangeBinding(document, entity, std::move(binding), "Texture");
    return made;
}

void ChooseTexture(CdocMain& document, Entity& entity, const Texture* texture) {
    const TextureBinding* now = entity.GetTexture();
    if (now == nullptr || now->texture == texture) {
        return;
    }
    std::optional<TextureBinding> binding = *now;
    binding->texture = texture;
    ChangeBinding(document, entity, std::move(binding), "Texture");
}

void SetTextureScale(CdocMain& document, Entity& entity, double scale) {
    const TextureBinding* now = entity.GetTexture();
    if (now == nullptr) {
        return;
    }
    std::optional<TextureBinding> binding = *now;
    binding->scale = scale;
    ChangeBinding(document, entity, std::move(binding), "Texture scale");
}

void SetEntityColour(CdocMain& document, Entity& entity, SwatchColour swatch) {
    const Vector3 colour = ColourFromSwatch(swatch);
    const Vector3 now = entity.GetColour();
    if (std::memcmp(&colour, &now, sizeof(Vector3)) == 0) {
        document.EntityChanged(entity);
    } else {
        document.Apply(MakeColourStep(StepName("Colour", entity), {&entity}, colour));
    }
    document.RefreshAll();
}
