#pragma once

#include "Image.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Entity;
struct EntityClass;

// The catalogue of entity kinds, in the fixed order KVPolygon, Road, Tree, Sign, Building, with
// each kind's icon. Lookups by name are exact and case-sensitive.
class EntityRegistry {
public:
    // Fills the registry from the kind table; the icon of kind K is iconFolder + "/K.bmp", left
    // empty when that file cannot be read.
    static std::unique_ptr<EntityRegistry> Build(const std::string& iconFolder = "icons");

    const std::vector<std::string>& GetKindNames() const { return names; }
    // Index of the first kind named exactly name, or -1.
    int FindKind(std::string_view name) const;
    // The kind's icon, or null when the name is no kind or its icon did not load.
    const Image* GetKindIcon(std::string_view name) const;
    // A new default entity of the kind, or null when the name is no kind. The caller owns it.
    std::unique_ptr<Entity> CreateEntity(std::string_view className) const;
    void DestroyIcons();

private:
    EntityRegistry() = default;

    std::vector<const EntityClass*> classes;
    std::vector<std::optional<Image>> icons;
    std::vector<std::string> names;
};
