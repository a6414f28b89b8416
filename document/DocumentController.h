#pragma once

#include <vector>

class Entity;

enum EditMode { ModeIdle = 0, ModeCreate = 1, ModeTool = 2 };

// What a document needs of the interaction state that it owns. The level view's controller
// implements it; the document creates its controller through a factory so that neither layer
// has to know the other's concrete class.
class DocumentController {
public:
    virtual ~DocumentController() = default;

    // 0 keeps the chosen tool, a negative id chooses none.
    virtual void SelectTool(int commandId) = 0;
    // Makes entity (one of the document's, or null) the selection.
    virtual void SelectEntity(Entity* entity) = 0;
    // Makes entities (the document's) the selection, or adds them to it, with current the current
    // entity when it is among them. A controller without a selection of several selects one.
    virtual void SelectEntities(const std::vector<Entity*>& entities, Entity* current, bool /*add*/) {
        SelectEntity(current != nullptr || entities.empty() ? current : entities.back());
    }
    // The selected entities from the top of the drawing order: the current entity alone unless the
    // controller keeps a selection of several.
    virtual std::vector<Entity*> SelectedEntities() const {
        Entity* current = GetMode() == ModeTool ? GetCurrentEntity() : nullptr;
        return current != nullptr ? std::vector<Entity*>{current} : std::vector<Entity*>{};
    }
    // How many are selected, and the first and the last of them in drawing order (null without a
    // selection), without listing them all.
    virtual int SelectionCount() const { return static_cast<int>(SelectedEntities().size()); }
    virtual Entity* FirstSelected() const {
        const std::vector<Entity*> selected = SelectedEntities();
        return selected.empty() ? nullptr : selected.front();
    }
    virtual Entity* LastSelected() const {
        const std::vector<Entity*> selected = SelectedEntities();
        return selected.empty() ? nullptr : selected.back();
    }
    virtual void RefreshCommandStates() = 0;

    // While creating, the entity being made (not in the document); otherwise the selection or null.
    virtual Entity* GetCurrentEntity() const = 0;
    virtual EditMode GetMode() const = 0;
};
