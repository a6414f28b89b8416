#pragma once

#include "NumberEntry.h"
#include "SwatchColour.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Entity;
class HistoryStep;

// The number fields of the Properties panel.
enum class PropertyField { PositionX, PositionY, PivotX, PivotY, Width, TextureScale, PointX, PointY };

// A number field's entry for the selected entities; point is the control point's index for the
// point fields.
struct PropertyEdit {
    PropertyField field = PropertyField::PositionX;
    NumberEntry entry;
    int point = 0;
};

// The history name of an edit: "Position", "Pivot", "Width", "Texture scale", or "Point 4" for the
// point at index 3 (points count from 1, as the panel's table shows them).
std::string PropertyStepName(const PropertyEdit& edit);

// The one step that makes the edit on the entities: the position moves them as a whole (the left
// or bottom of their bounds becomes the value), every other field takes the entry on each entity's
// own value. Null when nothing would change, or, with the reason in refusal, when a value would not
// be finite: then nothing is changed at all.
std::unique_ptr<HistoryStep> MakePropertyStep(const std::vector<Entity*>& entities, const PropertyEdit& edit,
                                              std::string& refusal);

// "#RRGGBB" of a colour as a level file records it.
std::string HexColour(const Vector3& colour);
// Reads "#RRGGBB" (the "#" may be left out; either case); nothing, with the reason in error, for
// anything else.
std::optional<SwatchColour> ParseHexColour(std::string_view text, std::string& error);
// The step giving the entities the swatch's colour, named "Colour"; null when none would change.
std::unique_ptr<HistoryStep> MakeColourPropertyStep(const std::vector<Entity*>& entities,
                                                    SwatchColour swatch);
