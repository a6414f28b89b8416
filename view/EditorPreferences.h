#pragma once

// How Rotate and Scale pick their centre while several entities are selected.
enum class PivotChoice { SelectionCentre, EachOwn };

// The editor's choices that hold for every open level: the application keeps them (and saves them
// in its settings), each level's controller reads them.
struct EditorPreferences {
    PivotChoice pivot = PivotChoice::SelectionCentre;
    // A click inside a building's rectangle or a tree's circle picks it, as well as its outline.
    bool pickInside = true;
    // Placing and dragging snap to road ends, control points and corners near the pointer.
    bool snapToEntities = true;
};
