#pragma once

#include "Vector3.h"

#include <array>
#include <string>

class Entity;
class TextureLibrary;

// The parts of an entity that a level line stores, which a diff reports and a merge takes one by one.
// The kind is not among them: entities of different kinds are never matched.
enum class EntityField { Points, Colour, Texture, TextureScale, Width };
inline constexpr std::array kEntityFields = {EntityField::Points, EntityField::Colour, EntityField::Texture,
                                             EntityField::TextureScale, EntityField::Width};

// Compares entities as their level lines do: numbers by their "%f" text, colours by the integers
// written, textures by the word written ("null" for none or a disabled binding).
class EntityFields {
public:
    explicit EntityFields(const TextureLibrary& library) : library(library) {}

    // The texture word the entity's line holds.
    std::string TextureWord(const Entity& e) const;
    // The texture scale the line holds: 1 where the word is "null".
    double TextureScale(const Entity& e) const;
    bool Same(EntityField field, const Entity& a, const Entity& b) const;
    // Same kind and every field the same: the two lines are equal.
    bool SameLine(const Entity& a, const Entity& b) const;
    int DifferingFields(const Entity& a, const Entity& b) const;

    static bool SameDecimal(double a, double b);
    static bool SamePoint(const Vector3& a, const Vector3& b) {
        return SameDecimal(a.x, b.x) && SameDecimal(a.y, b.y);
    }
    // The centre of the entity's control points' extent; the origin without points.
    static Vector3 Centre(const Entity& e);

private:
    const TextureLibrary& library;
};
