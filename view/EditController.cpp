#include "EditController.h"

#include "CommandIds.h"
#include "DocumentShell.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HistorySteps.h"
#include "Tool.h"
#include "ToolRegistry.h"
#include "ToolView.h"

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
    : document(document_), tools(tools_) {}

EditController::~EditController() = default;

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
        document.Apply(MakeInsertionStep(std::string("Create ") + className, 0, std::move(created)));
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
    // An entity being created is discarded as a cancelled one is: continuous adding ends, and the
    // entity list and the status text no longer tell of a creation. The shell is told only once the
    // controller no longer points at it: the status text repaints at once, and the views with it.
    const bool discarding = mode == ModeCreate && created;
    const std::unique_ptr<Entity> discarded = std::move(created);
    mode = ModeTool;
    currentEntity = entity;
    if (discarding) {
        continuous = false;
        document.Shell().ResetEntityList(false);
        document.Shell().SetMessageText("Ready");
    }
    document.RefreshAll();
    RefreshCommandStates();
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
        toolStepName = ToolStepName(toolId);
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
    document.Shell().SetMessageText("Ready");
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
    document.Apply(MakeTranslationStep("Nudge", {currentEntity}, d));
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
