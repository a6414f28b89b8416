#pragma once

#include "CdocMain.h"
#include "CursorShape.h"
#include "DocumentController.h"

#include <memory>
#include <string>

class Entity;
class EntityChange;
class EntityRegistry;
class Tool;
class ToolRegistry;
class ToolView;

// The interaction state of one level, shared by all its views: an entity being created point by
// point, or the chosen tool with the selected entity and, during a drag, the live tool instance.
class EditController : public DocumentController {
public:
    EditController(CdocMain& document, const ToolRegistry& tools);
    ~EditController() override;
    EditController(const EditController&) = delete;
    EditController& operator=(const EditController&) = delete;

    // The document's controller, or null when it has none.
    static EditController* Of(CdocMain& document);
    static const EditController* Of(const CdocMain& document);
    // Commits the live tool of the document's controller, as a release would, when it has one.
    static void CommitLiveTool(CdocMain& document);
    // A document factory that gives each document an EditController using tools.
    static CdocMain::ControllerFactory Factory(const ToolRegistry& tools);

    // Starts creating an entity of the kind; false (and ModeIdle) when the registry has no such kind.
    bool BeginCreate(const std::string& kindName);
    // Finishes (inserting the entity on top and selecting it) or cancels the entity being created.
    void EndCreate(bool cancel);
    // 0 keeps the chosen tool; a negative id chooses none (ModeIdle).
    void SelectTool(int commandId) override;
    void SelectEntity(Entity* entity) override;
    // Makes a live tool of the chosen kind for the selection; false when none results.
    bool StartTool();
    // Commits (the change becomes a step of the document's history, named after the tool) or
    // cancels (the entity is restored) the live tool.
    void EndTool(bool cancel);
    // Moves the selected entity by (dx, dy) level units as a committed Translate drag of that
    // length would; the one way the keyboard moves an entity. False, changing nothing, without a
    // selection, while creating, while a tool is live, or when a coordinate would not stay finite.
    bool Nudge(double dx, double dy);
    // Shows on view (the view handling the input) the chosen tool's cursor for 0, the default
    // cursor for -1, else that command's cursor.
    void UseCursor(int commandId, ToolView& view);
    void RefreshCommandStates() override;
    // A drag or a placing (an entity with points placed, not yet finished) is under way: a state
    // the level cannot be saved, undone or redone in.
    bool Busy() const;

    Entity* GetCurrentEntity() const override { return currentEntity; }
    EditMode GetMode() const override { return mode; }
    int GetToolId() const { return toolId; }
    Tool* GetTool() const { return tool.get(); }
    CdocMain& GetDocument() const { return document; }
    const ToolRegistry& GetTools() const { return tools; }

    // After an entity is finished, the next one of the same kind is started at once.
    bool continuous = false;
    const CursorShape defaultCursor = CursorShape::Cross;

private:
    void CommitTool();

    CdocMain& document;
    const ToolRegistry& tools;
    Entity* currentEntity = nullptr;
    // Owns currentEntity while it is being created.
    std::unique_ptr<Entity> created;
    EditMode mode = ModeIdle;
    int toolId = 0;
    std::unique_ptr<Tool> tool;
    // The live tool's entity as it was before the press.
    std::unique_ptr<EntityChange> toolChange;
    std::string toolStepName;
};
