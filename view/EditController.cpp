#include "EditController.h"

#include "CommandIds.h"
#include "DocumentShell.h"
#include "EditCurve.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "EntitySnap.h"
#include "HistorySteps.h"
#include "RoadCommands.h"
#include "Rotate.h"
#include "Scale.h"
#include "SelectionSteps.h"
#include "Tool.h"
#include "ToolRegistry.h"
#include "ToolView.h"

#include "StatusText.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    case CommandEditCurve:
        return "Edit Curve";
    case CommandTextureScale:
        return "Texture scale";
    default:
        return "Tool";
    }
}

} // namespace

EditController::EditController(CdocMain& document_, const ToolRegistry& tools_,
                               EditorPreferences* preferences_)
    : document(document_), tools(tools_),
      preferences(preferences_ != nullptr ? preferences_ : &ownPreferences) {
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

CdocMain::ControllerFactory EditController::Factory(const ToolRegistry& tools,
                                                    EditorPreferences* preferences) {
    return [&tools, preferences](CdocMain& document) -> std::unique_ptr<DocumentController> {
        return std::make_unique<EditController>(document, tools, preferences);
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

bool EditController::ShowsHandleLines() const {
    return mode == ModeTool && toolId == CommandEditCurve && IsRoad(currentEntity);
}

void EditController::SelectTool(int commandId) {
    const int id = commandId == 0 ? toolId : commandId;
    const bool handleLines = ShowsHandleLines();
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
    // No other choice of tool changes what the views show.
    if (ShowsHandleLines() != handleLines) {
        document.Shell().UpdateAllViews(document);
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

void EditController::BeginRectangle(bool add) {
    rectangleBase = selection;
    rectangleAdds = add;
}

void EditController::UpdateRectangle(const std::vector<int>& positions) {
    if (!rectangleBase) {
        return;
    }
    EntitySelection next;
    if (rectangleAdds) {
        next = *rectangleBase;
    }
    next.Resize(document.GetEntityCount());
    for (const int position : positions) {
        next.Add(position);
    }
    if (mode == ModeTool && next == selection) {
        return;
    }
    ChangeSelection([&] {
        selection = std::move(next);
        if (currentEntity == nullptr || !selection.Contains(document.PositionOf(currentEntity))) {
            currentEntity = positions.empty() ? nullptr : document.GetEntityAt(positions.back());
        }
    });
}

void EditController::EndRectangle(bool cancel) {
    if (cancel && rectangleBase && !(*rectangleBase == selection)) {
        EntitySelection base = std::move(*rectangleBase);
        ChangeSelection([&] { selection = std::move(base); });
    }
    rectangleBase.reset();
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
    if (choice != preferences->pivot) {
        preferences->pivot = choice;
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
    const std::optional<BoundingBox> box = SelectionBounds();
    return box ? std::optional<Vector3>(box->Centre()) : std::nullopt;
}

std::optional<BoundingBox> EditController::SelectionBounds() const {
    if (boundsKnown && boundsRevision == Entity::AnyRevision() &&
        boundsSelectionRevision == selectionRevision) {
        return bounds;
    }
    // A large selection is measured on several threads, in runs of its positions.
    struct Bounds {
        bool any = false;
        BoundingBox all;
        void Add(const BoundingBox& box) {
            if (any) {
                all.Include(box);
            } else {
                all = box;
                any = true;
            }
        }
    };
    const std::vector<int> positions = selection.Positions();
    ThreadPool& pool = ThreadPool::Shared();
    const std::size_t parts = pool.Parts(positions.size(), 65536);
    std::vector<Bounds> found(parts);
    pool.ForEach(parts, [&](std::size_t part) {
        for (std::size_t i = positions.size() * part / parts; i < positions.size() * (part + 1) / parts;
             ++i) {
            BoundingBox box;
            if (const Entity* entity = document.GetEntityAt(positions[i]); entity && entity->GetBounds(box)) {
                found[part].Add(box);
            }
        }
    });
    Bounds all;
    for (const Bounds& part : found) {
        if (part.any) {
            all.Add(part.all);
        }
    }
    bounds = all.any ? std::optional<BoundingBox>(all.all) : std::nullopt;
    boundsKnown = true;
    boundsRevision = Entity::AnyRevision();
    boundsSelectionRevision = selectionRevision;
    return bounds;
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
    if (rectangleBase) {
        rectangleBase->Inserted(position);
    }
    ++selectionRevision;
}

void EditController::EntityRemoved(CdocMain&, int position, Entity& entity) {
    const bool wasSelected = selection.Contains(position);
    selection.Removed(position);
    if (rectangleBase) {
        rectangleBase->Removed(position);
    }
    ++selectionRevision;
    if (wasSelected) {
        placedPivot.reset();
    }
    if (mode == ModeTool && &entity == currentEntity) {
        currentEntity = TopSelected();
    }
}

void EditController::EntitiesRemoved(CdocMain&, const std::vector<int>& positions,
                                     const std::vector<Entity*>& entities) {
    const int before = selection.Count();
    selection.Removed(positions);
    if (rectangleBase) {
        rectangleBase->Removed(positions);
    }
    ++selectionRevision;
    if (selection.Count() != before) {
        placedPivot.reset();
    }
    if (mode == ModeTool && currentEntity != nullptr &&
        std::find(entities.begin(), entities.end(), currentEntity) != entities.end()) {
        currentEntity = TopSelected();
    }
}

void EditController::EntitiesInserted(CdocMain&, const std::vector<int>& positions,
                                      const std::vector<Entity*>&) {
    selection.Inserted(positions);
    if (rectangleBase) {
        rectangleBase->Inserted(positions);
    }
    ++selectionRevision;
}

void EditController::EntityMoved(CdocMain&, int from, int to) {
    selection.Moved(from, to);
    if (rectangleBase) {
        rectangleBase->Moved(from, to);
    }
    ++selectionRevision;
}

void EditController::EntitiesReset(CdocMain&) {
    selection.Clear();
    selection.Resize(document.GetEntityCount());
    if (rectangleBase) {
        rectangleBase->Clear();
        rectangleBase->Resize(document.GetEntityCount());
    }
    ++selectionRevision;
    placedPivot.reset();
    if (mode == ModeTool) {
        currentEntity = nullptr;
    }
}

// A drag of several selected entities: the lead tool runs on the pressed entity (its status text,
// guide and cursor), and every movement gives the whole selection the same motion from the places
// or numbers they had at the press.
struct EditController::GroupDrag {
    int toolId = 0;
    Vector3 start;
    // Rotate and Scale turn about centre, each entity about its own pivot with ownPivot.
    Vector3 centre;
    bool ownPivot = false;
    PlacesBefore places;
    EntityMotion motion;
    // Change width and Texture scale: each entity's number at the press and now.
    std::vector<NumberChange> numbers;
    // Move pivot point: where the group pivot stood at the press.
    std::optional<Vector3> pivotBefore;
    // The texture scale of the pressed entity at the press.
    double leadScale = 0.0;
    Entity* lead = nullptr;
    int changing = 0;
    // The lead's point the latest movement put onto a snap target.
    std::optional<Tool::DragPoint> pin;
};

bool EditController::StartTool() {
    if (currentEntity == nullptr) {
        return false;
    }
    // A tool left live by an earlier press keeps its changes, as a commit would.
    if (tool) {
        CommitTool();
    }
    tool = tools.CreateTool(toolId);
    if (!tool) {
        return false;
    }
    // Reshape and Edit Curve move points of the pressed entity only.
    if (SelectionCount() > 1 && toolId != CommandReshape && toolId != CommandEditCurve) {
        StartGroup();
    } else {
        toolChange = std::make_unique<EntityChange>(document, *currentEntity);
        toolStepName = StepName(ToolStepName(toolId), *currentEntity);
    }
    RefreshCommandStates();
    return true;
}

void EditController::StartGroup() {
    group = std::make_unique<GroupDrag>();
    GroupDrag& g = *group;
    g.toolId = toolId;
    g.lead = currentEntity;
    g.ownPivot = GetPivotChoice() == PivotChoice::EachOwn;
    g.centre = g.ownPivot ? currentEntity->GetPivot() : GroupPivot().value_or(currentEntity->GetPivot());
    if ((toolId == CommandRotate || toolId == CommandScale) && !g.ownPivot) {
        tool->SetCentre(g.centre);
    }
    const std::vector<Entity*> entities = SelectedEntities();
    switch (toolId) {
    case CommandMovePivot:
        // The pressed entity's own pivot stays; the group's moves.
        g.pivotBefore = placedPivot;
        g.centre = GroupPivot().value_or(currentEntity->GetPivot());
        g.places = PlacesBefore({currentEntity});
        break;
    case CommandChangeWidth:
    case CommandTextureScale: {
        const EntityNumber number =
            toolId == CommandChangeWidth ? EntityNumber::Width : EntityNumber::TextureScale;
        for (Entity* entity : entities) {
            const bool applies = number == EntityNumber::Width ? entity->HasWidth() || entity == currentEntity
                                                               : entity->GetTexture() != nullptr;
            if (applies) {
                const double value = NumberOf(*entity, number);
                g.numbers.push_back({entity, value, value});
            }
        }
        g.leadScale = NumberOf(*currentEntity, EntityNumber::TextureScale);
        g.changing = static_cast<int>(g.numbers.size());
        break;
    }
    default:
        g.places = PlacesBefore(entities);
        g.changing = static_cast<int>(entities.size());
        break;
    }
}

Vector3 EditController::ToolCentre(const Entity& pressed) const {
    if (SelectionCount() > 1 && GetPivotChoice() == PivotChoice::SelectionCentre &&
        (toolId == CommandRotate || toolId == CommandScale || toolId == CommandMovePivot)) {
        if (const std::optional<Vector3> pivot = GroupPivot()) {
            return *pivot;
        }
    }
    if (SelectionCount() > 1 && toolId == CommandMovePivot) {
        return GroupPivot().value_or(pressed.GetPivot());
    }
    return pressed.GetPivot();
}

void EditController::BeginTool(ClientPoint point, ClientPoint pivotPoint, const Vector3& start,
                               ToolView& view, Entity& pressed) {
    if (!tool) {
        return;
    }
    tool->Begin(point, pivotPoint, start, &view, &pressed);
    toolStart = start;
    toolSnap.reset();
    if (group) {
        group->start = start;
    }
}

std::string EditController::TrackTool(ClientPoint point, const Vector3& position, KeyFlags keyFlags,
                                      const std::optional<DragSnapping>& snapping) {
    if (!tool) {
        return std::string();
    }
    toolSnap.reset();
    const std::optional<Tool::DragPoint> pin =
        snapping && !(keyFlags & KeyAlt) ? SnapDrag(*snapping) : std::nullopt;
    // Snapped, the drag moves by what takes the snapping point onto the target; the tool then puts
    // that point exactly there, which adding the offset to it need not.
    const Vector3 moved = pin ? toolStart + (pin->position - DraggedStart(pin->index)) : position;
    tool->Pin(pin);
    tool->Track(point, moved, keyFlags);
    if (group) {
        group->pin = pin;
        FollowGroup(moved, keyFlags);
        if (pin && group->toolId == CommandTranslate) {
            group->lead->ReplacePoint(pin->position, pin->index);
        } else if (pin && group->toolId == CommandMovePivot) {
            placedPivot = pin->position;
        }
    }
    return ToolStatusText();
}

std::vector<Tool::DragPoint> EditController::DraggedPoints() const {
    // A selection's pivot, not the pressed entity's own, is what Move pivot point drags then.
    if (group && group->toolId == CommandMovePivot) {
        return {{Tool::kPivot, group->centre}};
    }
    return tool->DraggedPoints();
}

Vector3 EditController::DraggedStart(int index) const {
    for (const Tool::DragPoint& p : DraggedPoints()) {
        if (p.index == index) {
            return p.position;
        }
    }
    return toolStart;
}

std::optional<Tool::DragPoint> EditController::SnapDrag(const DragSnapping& snapping) {
    const std::vector<Tool::DragPoint> points = DraggedPoints();
    if (points.empty() || currentEntity == nullptr) {
        return std::nullopt;
    }
    std::vector<Vector3> moved;
    moved.reserve(points.size());
    bool pivot = false;
    for (const Tool::DragPoint& p : points) {
        moved.push_back(p.position + snapping.offset);
        pivot = pivot || p.index == Tool::kPivot;
    }
    // Never onto what the drag moves: the dragged point, the entity, or the whole selection. A
    // pivot is no target, so it may go onto its own entity's points.
    SnapExclusion exclude;
    if (group && !pivot) {
        exclude.entities = [this](const Entity& e) { return selection.Contains(document.PositionOf(&e)); };
    } else if (!pivot) {
        exclude.entity = currentEntity;
        exclude.pointIndex = points.size() == 1 ? points.front().index : -1;
        // Nor onto a point that moves with the dragged one (a joint's handles in Edit Curve).
        const Entity* before = tool->Backup();
        for (int k = 0;
             before != nullptr && k < currentEntity->GetPointCount() && k < before->GetPointCount(); ++k) {
            if (!(currentEntity->GetPoint(k) == before->GetPoint(k))) {
                exclude.points.push_back(k);
            }
        }
    }
    const auto found = Snap().FindForPoints(moved, snapping.radius, exclude);
    if (!found) {
        return std::nullopt;
    }
    toolSnap = found->target;
    return Tool::DragPoint{points[found->handle].index, found->target.position};
}

void EditController::FollowGroup(const Vector3& position, KeyFlags keyFlags) {
    GroupDrag& g = *group;
    const Vector3 d = position - g.start;
    EntityMotion& m = g.motion;
    m.centre = g.centre;
    m.ownPivot = g.ownPivot;
    switch (g.toolId) {
    case CommandTranslate:
        m.kind = EntityMotion::Kind::Offset;
        m.offset = d;
        break;
    case CommandRotate:
        m.kind = EntityMotion::Kind::Turn;
        m.angle = Rotate::DirectionAngle(g.centre, position) - Rotate::DirectionAngle(g.centre, g.start);
        break;
    case CommandScale: {
        m.kind = EntityMotion::Kind::Stretch;
        const auto factors =
            Scale::FactorsFor(g.start - g.centre, position - g.centre, (keyFlags & KeyShift) != 0);
        m.sx = factors.sx;
        m.sy = factors.sy;
        break;
    }
    case CommandMovePivot:
        g.places.Restore();
        placedPivot = g.centre + d;
        return;
    case CommandChangeWidth:
        for (NumberChange& change : g.numbers) {
            change.after = change.entity == g.lead ? change.entity->GetWidth() : change.before + d.y;
            change.entity->SetWidth(change.after);
        }
        return;
    case CommandTextureScale: {
        // The pressed entity's scale as the tool sets it; the others by the same factor.
        const double leadNow = g.leadScale + 0.004 * d.x;
        for (NumberChange& change : g.numbers) {
            if (change.entity == g.lead) {
                change.after = NumberOf(*change.entity, EntityNumber::TextureScale);
                continue;
            }
            change.after = g.leadScale != 0.0 ? change.before * (leadNow / g.leadScale)
                                              : change.before + (leadNow - g.leadScale);
            change.entity->ChangeTexture()->scale = change.after;
        }
        return;
    }
    default:
        return;
    }
    g.places.Move(m);
}

std::string EditController::ToolStatusText() const {
    if (!tool) {
        return std::string();
    }
    std::string text = tool->GetStatusText();
    if (group && group->changing > 1 && !text.empty()) {
        text += FormatStatus(" (%i entities)", {static_cast<double>(group->changing)});
    }
    return text;
}

void EditController::ResetTool() {
    if (!tool) {
        return;
    }
    tool->Reset();
    toolSnap.reset();
    if (group) {
        group->pin.reset();
        RevertGroup();
    }
}

void EditController::RevertGroup() {
    GroupDrag& g = *group;
    if (g.toolId == CommandMovePivot) {
        g.places.Restore();
        placedPivot = g.pivotBefore;
    } else if (!g.numbers.empty()) {
        for (NumberChange& change : g.numbers) {
            if (g.toolId == CommandChangeWidth) {
                change.entity->SetWidth(change.before);
            } else {
                change.entity->ChangeTexture()->scale = change.before;
            }
            change.after = change.before;
        }
    } else {
        g.places.Restore();
    }
    g.motion = EntityMotion{};
}

void EditController::EndTool(bool cancel) {
    if (!tool) {
        return;
    }
    if (cancel) {
        tool->Revert();
        if (group) {
            RevertGroup();
        }
        tool.reset();
        toolChange.reset();
        group.reset();
    } else {
        CommitTool();
    }
    document.RefreshAll();
    document.Shell().SetMessageText(IdleText());
    RefreshCommandStates();
}

void EditController::DropTool(KeyFlags keyFlags) {
    bool joined = false;
    auto* curve = dynamic_cast<EditCurve*>(tool.get());
    if (curve != nullptr && !group && !(keyFlags & KeyControl) && IsRoad(currentEntity)) {
        const int index = curve->PointIndex();
        const int last = currentEntity->GetPointCount() - 1;
        if (index == 0 || index == last) {
            // Only an end lying exactly on the other's, as a snap leaves it, joins.
            const Vector3 end = currentEntity->GetPoint(index);
            const std::optional<SnapTarget> target = Snap().Find(end, 1.0, SnapExclusion(currentEntity));
            if (target && target->kind == SnapKind::RoadEnd && target->position == end &&
                IsRoad(target->entity)) {
                joined = curve->JoinSmoothly(
                    EndDirectionPoint(RoadPoints(*target->entity), target->pointIndex == 0));
            }
        }
    }
    EndTool(false);
    if (joined) {
        document.Shell().SetMessageText("Road end joined smoothly");
    }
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
    std::vector<Entity*> moved = SelectedEntities();
    if (moved.empty()) {
        moved.push_back(currentEntity);
    }
    for (const Entity* entity : moved) {
        bool fits = finite(entity->GetPivot() + d);
        for (int i = 0; fits && i < entity->GetPointCount(); ++i) {
            fits = finite(entity->GetPoint(i) + d);
        }
        if (!fits) {
            return false;
        }
    }
    const std::string name =
        moved.size() > 1 ? GroupStepName("Nudge", moved.size()) : StepName("Nudge", *moved.front());
    document.Apply(MakeTranslationStep(name, std::move(moved), d, clock(), kNudgeMergeWindow));
    document.RefreshAll();
    return true;
}

bool EditController::Duplicate(const Vector3& offset) {
    if (!HasSelection() || tool) {
        return false;
    }
    std::vector<std::unique_ptr<Entity>> copies;
    for (const Entity* entity : SelectedEntities()) {
        std::unique_ptr<Entity> copy = CopyEntityState(*entity);
        for (int i = 0; i < copy->GetPointCount(); ++i) {
            copy->ReplacePoint(copy->GetPoint(i) + offset, i);
        }
        copy->SetPivot(copy->GetPivot() + offset);
        copies.push_back(std::move(copy));
    }
    const std::vector<Entity*> put = PutOnTop(document, std::move(copies), "Duplicate");
    if (put.size() == 1) {
        SelectEntity(put.front());
    } else {
        SelectEntities(put, put.back(), false);
    }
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

EntitySnap& EditController::Snap() {
    if (!snap) {
        snap = std::make_unique<EntitySnap>(document);
    }
    return *snap;
}

void EditController::RefreshCommandStates() {
    document.Shell().RefreshCommandStates();
}

void EditController::CommitTool() {
    tool->Finish();
    tool.reset();
    if (group) {
        CommitGroup();
    }
    if (toolChange) {
        // The drag changed the entity in place; whoever follows the level's changes is told. A drag
        // that changed nothing adds no step and leaves the level as unmodified as it was.
        if (toolChange->Commit(toolStepName) && currentEntity != nullptr) {
            document.EntityChanged(*currentEntity);
        }
        toolChange.reset();
    }
}

void EditController::CommitGroup() {
    const std::unique_ptr<GroupDrag> g = std::move(group);
    if (g->toolId == CommandMovePivot) {
        g->places.Restore();
        return;
    }
    if (!g->numbers.empty() || g->toolId == CommandChangeWidth || g->toolId == CommandTextureScale) {
        std::vector<NumberChange> changed;
        for (const NumberChange& change : g->numbers) {
            if (std::memcmp(&change.before, &change.after, sizeof(double)) != 0) {
                changed.push_back(change);
            }
        }
        if (changed.empty()) {
            return;
        }
        // The numbers are set already; the step sets them again, as a redo would.
        const std::string name = GroupStepName(ToolStepName(g->toolId), changed.size());
        document.Apply(MakeNumberStep(
            name, g->toolId == CommandChangeWidth ? EntityNumber::Width : EntityNumber::TextureScale,
            std::move(changed)));
        return;
    }
    const EntityMotion& m = g->motion;
    const bool still = (m.kind == EntityMotion::Kind::Offset && m.offset.x == 0.0 && m.offset.y == 0.0) ||
                       (m.kind == EntityMotion::Kind::Turn && m.angle == 0.0) ||
                       (m.kind == EntityMotion::Kind::Stretch && m.sx == 1.0 && m.sy == 1.0);
    if (still) {
        // A drag back to the press, or no drag at all, leaves the level as it was: no step.
        g->places.Restore();
        return;
    }
    const std::string name = GroupStepName(ToolStepName(g->toolId), g->places.Entities().size());
    if (g->pin && g->toolId == CommandTranslate) {
        // The motion computes the snapped point as its old place plus the offset; the lead then
        // takes the state it has now, that point exactly on its target.
        std::unique_ptr<Entity> exact = CopyEntityState(*g->lead);
        std::vector<std::unique_ptr<HistoryStep>> steps;
        steps.push_back(MakeMotionStep(name, std::move(g->places), m));
        steps.push_back(MakeEntityStateStep(name, *g->lead, std::move(exact)));
        document.Apply(MakeCompositeStep(name, std::move(steps)));
        return;
    }
    document.Apply(MakeMotionStep(name, std::move(g->places), m));
}
