#pragma once

#include "SwatchColour.h"

#include <vector>

class CdocMain;
class Entity;
class Texture;

// What the colour and texture bar shows of an entity.
struct BarContents {
    SwatchColour swatch = MakeSwatch(255, 255, 255);
    // The check box; the texture list and the scale box are enabled with it.
    bool textureEnabled = false;
    // When false the texture list keeps the selection it has.
    bool selectTexture = false;
    const Texture* texture = nullptr;
    double scale = 1.0;
};

BarContents ContentsOf(const Entity& entity);

// The bar's changes to an entity of document. Each one that changes something becomes a step of the
// document's history (which marks it modified); every one tells the observers and refreshes.

// The texture check box is now ticked or cleared. Ticking an entity without a binding gives it a new
// one with listTexture (none when the list has no selection); true when that happened.
bool SetTextureEnabled(CdocMain& document, Entity& entity, bool ticked, const Texture* listTexture);
// Nothing without a binding or when the binding already has the texture.
void ChooseTexture(CdocMain& document, Entity& entity, const Texture* texture);
// Nothing without a binding; otherwise the scale is written even when it is the same.
void SetTextureScale(CdocMain& document, Entity& entity, double scale);
void SetEntityColour(CdocMain& document, Entity& entity, SwatchColour swatch);

// The same for a selection of several: the fields on which the entities differ show no value.
struct MixedFields {
    bool colour = false;
    bool texture = false;
    bool scale = false;
};
// What the bar shows of entities (at least one): the first's contents, and which fields differ.
BarContents ContentsOf(const std::vector<Entity*>& entities, MixedFields& mixed);
// Each applies to every entity of entities as one step (when anything changes).
bool SetTextureEnabled(CdocMain& document, const std::vector<Entity*>& entities, bool ticked,
                       const Texture* listTexture);
void ChooseTexture(CdocMain& document, const std::vector<Entity*>& entities, const Texture* texture);
void SetTextureScale(CdocMain& document, const std::vector<Entity*>& entities, double scale);
void SetEntityColour(CdocMain& document, const std::vector<Entity*>& entities, SwatchColour swatch);
