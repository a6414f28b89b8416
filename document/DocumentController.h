#pragma once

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
    virtual void RefreshCommandStates() = 0;

    // While creating, the entity being made (not in the document); otherwise the selection or null.
    virtual Entity* GetCurrentEntity() const = 0;
    virtual EditMode GetMode() const = 0;
};
