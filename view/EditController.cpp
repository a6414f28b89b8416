#include "EditController.h"

#include "CommandIds.h"
#include "DocumentShell.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HistorySteps.h"
#include "Tool.h"
#include "ToolRegistry.h"
#include "ToolView.h"

#include "StatusText.h"

#include <cmath>

namespace {

// A tool's step is named as its menu item.
const char* ToolStepName(int toolId) {
    switch (toolId) {
    case CommandTranslate:
        return "Translate";
    case CommandRotate:
        return "Rotate";
    case CommandScale:
        return "Scale";
    case CommandMovePivot:
        return "Move pivot point";
    case CommandChangeWidth:
        return "Change width";
    case CommandReshape:
        return "Reshape";
    case CommandTextureScale:
        return "Texture scale";
    default:
        return "Tool";
    }
}

} // namespace

EditController::EditController(CdocMain& document_, const ToolRegistry& tools_)
    : document(document_), tools(tools_) {
    selection.Resize(document.GetEntityCount());
    document.AddObserver(*this);
}

EditController::~EditController() {
    document.RemoveObserver(*this);
}

EditController* EditController::Of(CdocMain& document) {
    return dynamic_cast<EditController*>(document.GetController());
}

const EditController* EditController::Of(const CdocMain& document) {
    return dynamic_cast<const EditController*>(document.GetController());
}

void EditController::CommitLiveTool(CdocMain& document) {
    if (EditController* controller = Of(document)) {
        controller->EndTool(false);
    }
}

CdocMain::ControllerFactory EditController::Factory(const ToolRegistry& tools) {
    return [&tools](CdocMain& document) -> std::unique_ptr<DocumentController> {
        return std::make_unique<EditController>(document, tools);
    };
}

bool EditController::BeginCreate(const std::string& kindName) {
    if (currentEntity != nullptr) {
        EndCreate(true);
    }
    SelectTool(-1);
    selection.Clear();
    ++selectionRevision;
    placedPivot.reset();
    created = document.Registry().CreateEntity(kindName);
    currentEntity = created.get();
    if (currentEntity == nullptr) {
        document.Shell().ResetEntityList(false);
        return false;
    }
    document.AssignNameAndNumber(*currentEntity);
    mode = ModeCreate;
    document.Shell().SetMessageText("Creating new " + kindName);
    return true;
}

void EditController::EndCreate(bool cancel) {
    if (mode != ModeCreate || currentEntity == nullptr) {
        return;
    }
    Entity* entity = currentEntity;
    const std::string className = entity->GetClassName();
    if (cancel) {
        created.reset();
        entity = nullptr;
        continuous = false;
    } else {
        entity->RecalculatePivot();
        document.Apply(MakeInsertionStep(StepName("Create", *entity), 0, std::move(created)));
    }
    currentEntity = nullptr;
    if (continuous) {
        BeginCreate(className);
    } else {
        mode = ModeIdle;
        document.Shell().ResetEntityList(false);
        document.Shell().SetMessageText("Ready");
        if (cancel) {
            SelectTool(0);
        } else {
            SelectEntity(entity);
        }
    }
    document.RefreshAll();
}

void EditController::SelectTool(int commandId) {
    const int id = commandId == 0 ? toolId : commandId;
    // Leaving creation for a tool or for no tool at all discards the half-made entity, so that it
    // never stands as a selection outside the level.
    if (mode == ModeCreate) {
        EndCreate(true);
    }
    if (id > 0) {
        mode = ModeTool;
        toolId = id;
    } else {
        mode = ModeIdle;
    }
    RefreshCommandStates();
}

void EditController::SelectEntity(Entity* entity) {
    // A tool still live on another entity is committed first, so that it never outlives the
    // entity it changes (the document deletes the selection right after clearing it).
    if (tool && entity != currentEntity) {
        CommitTool();
        document.Shell().SetMessageText("Ready");
    }
    const int before = SelectionCount();
    // An entity being created is discarded as a cancelled one is: continuous adding ends, and the
    // entity list and the status text no longer tell of a creation. The shell is told only once the
    // controller no longer points at it: the status text repaints at once, and the views with it.
    const bool discarding = mode == ModeCreate && created;
    const std::unique_ptr<Entity> discarded = std::move(created);
    mode = ModeTool;
    currentEntity = entity;
    selection.Clear();
    selection.Add(document.PositionOf(entity));
    if (discarding) {
        continuous = false;
        document.Shell().ResetEntityList(false);
        document.Shell().SetMessageText("Ready");
    }
    SelectionChanged(before);
}

template <typename Change> void EditController::ChangeSelection(Change change) {
    if (tool) {
        CommitTool();
        document.Shell().SetMessageText("Ready");
    }
    const int before = SelectionCount();
    const bool discarding = mode == ModeCreate && created;
    const std::unique_ptr<Entity> discarded = std::move(created);
    if (discarding) {
        currentEntity = nullptr;
    }
    mode = ModeTool;
    change();
    if (currentEntity == nullptr || !IsSelected(currentEntity)) {
        currentEntity = TopSelected();
    }
    if (discarding) {
        continuous = false;
        document.Shell().ResetEntityList(false);
        document.Shell().SetMessageText("Ready");
    }
    SelectionChanged(before);
}

void EditController::ToggleEntity(Entity* entity) {
    const int position = document.PositionOf(entity);
    if (position < 0) {
        return;
    }
    ChangeSelection([&] {
        if (selection.Remove(position)) {
            if (entity == currentEntity) {
                currentEntity = nullptr;
            }
        } else {
            selection.Add(position);
            currentEntity = entity;
        }
    });
}

void EditController::SelectEntities(const std::vector<Entity*>& entities, Entity* current, bool add) {
    ChangeSelection([&] {
        if (!add) {
            selection.Clear();
        }
        Entity* last = nullptr;
        for (Entity* entity : entities) {
            if (selection.Add(document.PositionOf(entity)) || IsSelected(entity)) {
                last = entity;
            }
        }
        if (current != nullptr && IsSelected(current)) {
            currentEntity = current;
        } else if (currentEntity == nullptr || !IsSelected(currentEntity)) {
            currentEntity = last;
        }
    });
}

void EditController::MakeCurrent(Entity* entity) {
    if (entity != currentEntity && IsSelected(entity)) {
        currentEntity = entity;
        document.RefreshAll();
        RefreshCommandStates();
    }
}

void EditController::SelectAll() {
    ChangeSelection([&] { selection.AddAll(); });
}

void EditController::SelectNone() {
    ChangeSelection([&] {
        selection.Clear();
        currentEntity = nullptr;
    });
}

bool EditController::IsSelected(const Entity* entity) const {
    return mode == ModeTool && !selection.Empty() && selection.Contains(document.PositionOf(entity));
}

std::vector<Entity*> EditController::SelectedEntities() const {
    std::vector<Entity*> entities;
    if (mode != ModeTool) {
        return entities;
    }
    entities.reserve(static_cast<std::size_t>(selection.Count()));
    selection.ForEach([&](int position) { entities.push_back(document.GetEntityAt(position)); });
    return entities;
}

std::string EditController::IdleText() const {
    const int count = SelectionCount();
    return count > 1 ? FormatStatus("%i entities selected", {static_cast<double>(count)})
                     : std::string("Ready");
}

void EditController::SetPivotChoice(PivotChoice choice) {
    if (choice != pivotChoice) {
        pivotChoice = choice;
        document.RefreshAll();
        RefreshCommandStates();
    }
}

std::optional<Vector3> EditController::GroupPivot() const {
    if (SelectionCount() < 2) {
        return std::nullopt;
    }
    if (placedPivot) {
        return placedPivot;
    }
    if (!centre || centreRevision != Entity::AnyRevision() || centreSelectionRevision != selectionRevision) {
        bool any = false;
        BoundingBox all;
        selection.ForEach([&](int position) {
            BoundingBox box;
            if (const Entity* entity = document.GetEntityAt(position); entity && entity->GetBounds(box)) {
                if (any) {
                    all.Include(box);
                } else {
                    all = box;
                    any = true;
                }
            }
        });
        centre = any ? std::optional<Vector3>(all.Centre()) : std::nullopt;
        centreRevision = Entity::AnyRevision();
        centreSelectionRevision = selectionRevision;
    }
    return centre;
}

void EditController::SetGroupPivot(const Vector3& pivot) {
    if (SelectionCount() >= 2) {
        placedPivot = pivot;
        document.RefreshAll();
    }
}

void EditController::SelectionChanged(int countBefore) {
    ++selectionRevision;
    placedPivot.reset();
    if (countBefore > 1 || SelectionCount() > 1) {
        document.Shell().SetMessageText(IdleText());
    }
    document.RefreshAll();
    RefreshCommandStates();
}

Entity* EditController::TopSelected() const {
    return document.GetEntityAt(selection.First());
}

void EditController::EntityInserted(CdocMain&, int position, Entity&) {
    selection.Inserted(position);
    ++selectionRevision;
}

void EditController::EntityRemoved(CdocMain&, int position, Entity& entity) {
    const bool wasSelected = selection.Contains(position);
    selection.Removed(position);
    ++selectionRevision;
    if (wasSelected) {
        placedPivot.reset();
    }
    if (mode == ModeTool && &entity == currentEntity) {
        currentEntity = TopSelected();
    }
}

void EditController::EntityMoved(CdocMain&, int from, int to) {
    selection.Moved(from, to);
    ++selectionRevision;
}

void EditController::EntitiesReset(CdocMain&) {
    selection.Clear();
    selection.Resize(document.GetEntityCount());
    ++selectionRevision;
    placedPivot.reset();
    if (mode == ModeTool) {
        currentEntity = nullptr;
    }
}

bool EditController::StartTool() {
    if (currentEntity == nullptr) {
        return false;
    }
    // A tool left live by an earlier press keeps its changes, as a commit would.
    if (tool) {
        CommitTool();
    }
    tool = tools.CreateTool(toolId);
    if (tool) {
        toolChange = std::make_unique<EntityChange>(document, *currentEntity);
        toolStepName = StepName(ToolStepName(toolId), *currentEntity);
        RefreshCommandStates();
    }
    return tool != nullptr;
}

void EditController::EndTool(bool cancel) {
    if (!tool) {
        return;
    }
    if (cancel) {
        tool->Revert();
        tool.reset();
        toolChange.reset();
    } else {
        CommitTool();
    }
    document.RefreshAll();
    document.Shell().SetMessageText(IdleText());
    RefreshCommandStates();
}

bool EditController::Busy() const {
    return tool != nullptr ||
           (mode == ModeCreate && currentEntity != nullptr && currentEntity->GetPointCount() > 0);
}

bool EditController::Nudge(double dx, double dy) {
    if (mode != ModeTool || currentEntity == nullptr || tool) {
        return false;
    }
    const Vector3 d{dx, dy, 0.0};
    // A move that would take a point or the pivot beyond the range of numbers is refused whole,
    // before anything changes: such a level could not be written and read back.
    const auto finite = [](const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    bool fits = finite(currentEntity->GetPivot() + d);
    for (int i = 0; fits && i < currentEntity->GetPointCount(); ++i) {
        fits = finite(currentEntity->GetPoint(i) + d);
    }
    if (!fits) {
        return false;
    }
    document.Apply(MakeTranslationStep(StepName("Nudge", *currentEntity), {currentEntity}, d, clock(),
                                       kNudgeMergeWindow));
    document.RefreshAll();
    return true;
}

void EditController::UseCursor(int commandId, ToolView& view) {
    const int id = commandId == 0 ? toolId : commandId;
    CursorShape cursor = defaultCursor;
    if (id != -1) {
        cursor = tools.GetToolCursor(id).value_or(defaultCursor);
    }
    view.SetCursor(cursor);
}

void EditController::RefreshCommandStates() {
    document.Shell().RefreshCommandStates();
}

void EditController::CommitTool() {
    tool->Finish();
    tool.reset();
    if (toolChange) {
        // The drag changed the entity in place; whoever follows the level's changes is told. A drag
        // that changed nothing adds no step and leaves the level as unmodified as it was.
        if (toolChange->Commit(toolStepName) && currentEntity != nullptr) {
            document.EntityChanged(*currentEntity);
        }
        toolChange.reset();
    }
}
