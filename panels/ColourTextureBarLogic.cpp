/*
 * Reads an entity into the bar's contents and applies the bar's edits to it. Each edit builds an
 * EntityChange before touching the entity, alters the colour or texture binding, then ends in
 * Changed, which notifies, commits the named step and refreshes, in that order.
 */
#include "ColourTextureBarLogic.h"

#include "CdocMain.h"
#include "Entity.h"
#include "HistorySteps.h"

#include <memory>

namespace {

// The change since change was made becomes a step named name; one that leaves the entity as it
// was adds none and leaves the level unmodified.
void Changed(CdocMain& document, Entity& entity, EntityChange& change, const char* name) {
    document.EntityChanged(entity);
    change.Commit(name);
    document.RefreshAll();
}

} // namespace

BarContents ContentsOf(const Entity& entity) {
    BarContents contents;
    contents.swatch = SwatchFromColour(entity.GetColour());
    const TextureBinding* binding = entity.GetTexture();
    contents.textureEnabled = binding != nullptr && binding->enabled;
    contents.selectTexture = binding != nullptr;
    // Without a binding the defaults of BarContents stand: no texture and a scale of 1.0.
    if (binding != nullptr) {
        contents.texture = binding->texture;
        contents.scale = binding->scale;
    }
    return contents;
}

bool SetTextureEnabled(CdocMain& document, Entity& entity, bool ticked, const Texture* listTexture) {
    // Taken before the edit, so that Commit has the earlier state to compare with. Clearing the
    // box on an entity without a binding edits nothing, yet still reaches Changed.
    EntityChange change(document, entity);
    TextureBinding* binding = entity.GetTexture();
    bool made = false;
    if (ticked) {
        if (binding != nullptr) {
            // The binding keeps its texture and scale while it is off, so ticking again brings
            // them back and listTexture is ignored.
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
    Changed(document, entity, change, "Texture");
    return made;
}

void ChooseTexture(CdocMain& document, Entity& entity, const Texture* texture) {
    TextureBinding* binding = entity.GetTexture();
    if (binding == nullptr || binding->texture == texture) {
        return;
    }
    EntityChange change(document, entity);
    binding->texture = texture;
    Changed(document, entity, change, "Texture");
}

void SetTextureScale(CdocMain& document, Entity& entity, double scale) {
    TextureBinding* binding = entity.GetTexture();
    if (binding == nullptr) {
        return;
    }
    EntityChange change(document, entity);
    binding->scale = scale;
    Changed(document, entity, change, "Texture scale");
}

void SetEntityColour(CdocMain& document, Entity& entity, SwatchColour swatch) {
    EntityChange change(document, entity);
    entity.SetColour(ColourFromSwatch(swatch));
    Changed(document, entity, change, "Colour");
}
