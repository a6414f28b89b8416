/*
 * Builds the catalogue of entity kinds from a fixed table and answers lookups by name. FindKind
 * turns a name into an index that is shared by the parallel lists of classes, names and icons, so
 * their order must match.
 */
#include "EntityRegistry.h"

#include "Building.h"
#include "KVPolygon.h"
#include "Road.h"
#include "Sign.h"
#include "Tree.h"

#include <array>

namespace {

const std::array<const EntityClass*, 5> EntityKindTable = {&KVPolygon::Class, &Road::Class, &Tree::Class,
                                                           &Sign::Class, &Building::Class};

} // namespace

std::unique_ptr<EntityRegistry> EntityRegistry::Build(const std::string& iconFolder) {
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<EntityRegistry> registry(new EntityRegistry());
    for (const EntityClass* kind : EntityKindTable) {
        registry->classes.push_back(kind);
        registry->names.emplace_back(kind->name);
        registry->icons.push_back(Image::Load(iconFolder + "/" + kind->name + ".bmp"));
    }
    return registry;
}

int EntityRegistry::FindKind(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const Image* EntityRegistry::GetKindIcon(std::string_view name) const {
    const int index = FindKind(name);
    // The size check covers the time after DestroyIcons, when kinds are still found but the icon
    // list is empty. Pointers handed out earlier are invalid from then on.
    if (index < 0 || static_cast<std::size_t>(index) >= icons.size() || !icons[index]) {
        return nullptr;
    }
    return &*icons[index];
}

std::unique_ptr<Entity> EntityRegistry::CreateEntity(std::string_view className) const {
    const int index = FindKind(className);
    if (index < 0) {
        return nullptr;
    }
    return classes[index]->create();
}

void EntityRegistry::DestroyIcons() {
    icons.clear();
}
