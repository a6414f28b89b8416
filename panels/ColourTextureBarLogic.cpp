#include "ColourTextureBarLogic.h"

#include "CdocMain.h"
#include "Entity.h"
#include "HistorySteps.h"
#include "SelectionSteps.h"

#include <cstring>
#include <functional>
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
    // Without a binding the defaults of BarContents stand: no texture and a scale of 1.0.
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

namespace {

// The bindings the entities are to have, as one step named after action when any changes.
void ChangeBindings(CdocMain& document, const std::vector<Entity*>& entities,
                    const std::function<std::optional<TextureBinding>(const Entity&)>& bindingOf,
                    const char* action) {
    std::vector<BindingChange> changes;
    for (Entity* entity : entities) {
        std::optional<TextureBinding> binding = bindingOf(*entity);
        if (!SameBinding(binding ? &*binding : nullptr, entity->GetTexture())) {
            changes.push_back({entity, std::move(binding)});
        }
    }
    if (!changes.empty()) {
        const std::string name = changes.size() == 1 ? StepName(action, *changes.front().entity)
                                                     : GroupStepName(action, changes.size());
        document.Apply(MakeTextureStep(name, std::move(changes)));
    }
    document.RefreshAll();
}

// Edits the binding of every entity that has one; entities without a texture stay without.
template <typename Edit>
void EditBindings(CdocMain& document, const std::vector<Entity*>& entities, Edit edit, const char* action) {
    ChangeBindings(
        document, entities,
        [&](const Entity& entity) {
            std::optional<TextureBinding> binding;
            if (const TextureBinding* now = entity.GetTexture()) {
                binding = *now;
                edit(*binding);
            }
            return binding;
        },
        action);
}

bool SameValue(double a, double b) {
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

} // namespace

BarContents ContentsOf(const std::vector<Entity*>& entities, MixedFields& mixed) {
    mixed = MixedFields{};
    BarContents contents = ContentsOf(*entities.front());
    const TextureBinding* first = entities.front()->GetTexture();
    for (const Entity* entity : entities) {
        mixed.colour |= SwatchFromColour(entity->GetColour()) != contents.swatch;
        const TextureBinding* binding = entity->GetTexture();
        if ((binding == nullptr) != (first == nullptr)) {
            mixed.texture = true;
            mixed.scale = true;
        } else if (binding != nullptr) {
            mixed.texture |= binding->texture != first->texture;
            mixed.scale |= !SameValue(binding->scale, first->scale);
        }
        contents.textureEnabled |= binding != nullptr && binding->enabled;
        // Nothing more can change: a million selected entities need not all be looked at.
        if (mixed.colour && mixed.texture && mixed.scale && contents.textureEnabled) {
            break;
        }
    }
    return contents;
}

bool SetTextureEnabled(CdocMain& document, const std::vector<Entity*>& entities, bool ticked,
                       const Texture* listTexture) {
    bool made = false;
    ChangeBindings(
        document, entities,
        [&](const Entity& entity) {
            std::optional<TextureBinding> binding;
            if (const TextureBinding* now = entity.GetTexture()) {
                binding = *now;
                binding->enabled = ticked;
            } else if (ticked) {
                binding.emplace();
                binding->texture = listTexture;
                made = true;
            }
            return binding;
        },
        "Texture");
    return made;
}

void ChooseTexture(CdocMain& document, const std::vector<Entity*>& entities, const Texture* texture) {
    EditBindings(
        document, entities, [&](TextureBinding& binding) { binding.texture = texture; }, "Texture");
}

void SetTextureScale(CdocMain& document, const std::vector<Entity*>& entities, double scale) {
    EditBindings(
        document, entities, [&](TextureBinding& binding) { binding.scale = scale; }, "Texture scale");
}

void SetEntityColour(CdocMain& document, const std::vector<Entity*>& entities, SwatchColour swatch) {
    const Vector3 colour = ColourFromSwatch(swatch);
    std::vector<Entity*> changed;
    for (Entity* entity : entities) {
        const Vector3 now = entity->GetColour();
        if (std::memcmp(&colour, &now, sizeof(Vector3)) != 0) {
            changed.push_back(entity);
        }
    }
    if (!changed.empty()) {
        const std::string name = changed.size() == 1 ? StepName("Colour", *changed.front())
                                                     : GroupStepName("Colour", changed.size());
        document.Apply(MakeColourStep(name, std::move(changed), colour));
    }
    document.RefreshAll();
}
