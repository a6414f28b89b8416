#pragma once

#include "BoundingBox.h"
#include "Vector3.h"

#include <optional>
#include <string>
#include <vector>

class Entity;
class Texture;

// One field over a selection: the value every selected entity has, or mixed when they differ.
template <typename T> struct SharedValue {
    bool mixed = false;
    T value{};
};
using SharedNumber = SharedValue<double>;

// The fields a selection shares, as the Properties panel shows them. A field is absent when some
// selected entity does not have it; values are compared bit for bit.
struct SelectionProperties {
    int count = 0;
    // The class name.
    SharedValue<const char*> kind;
    // The left and bottom of the selection's bounds; absent when no selected entity has points.
    std::optional<SharedNumber> positionX;
    std::optional<SharedNumber> positionY;
    SharedNumber pivotX;
    SharedNumber pivotY;
    SharedValue<Vector3> colour;
    // Roads only.
    std::optional<SharedNumber> width;
    // The texture each one draws with: null without a binding, with one switched off or without an
    // image.
    SharedValue<const Texture*> texture;
    // The scale, when all have a binding.
    std::optional<SharedNumber> textureScale;
};

// One pass over the entities (no copies made), so that a selection of 100,000 takes milliseconds.
// knownBounds, when given, holds the entities' bounds as the caller has them already, which are
// then not measured again.
SelectionProperties ComputeSelectionProperties(const std::vector<Entity*>& entities,
                                               const std::optional<BoundingBox>* knownBounds = nullptr);

// What a road's control point at index is: "joint 2" for the second joint, else "handle". Other
// kinds' points are plain points: empty.
std::string PointRole(const Entity& entity, int index);
