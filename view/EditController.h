#pragma once

#include "BoundingBox.h"
#include "CdocMain.h"
#include "CursorShape.h"
#include "DocumentController.h"
#include "DocumentObserver.h"
#include "EditorPreferences.h"
#include "EntitySelection.h"
#include "EntitySnap.h"
#include "KeyFlags.h"
#include "PixelPoint.h"
#include "Tool.h"
#include "Vector3.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Entity;
class EntityChange;

class EntityRegistry;
class ToolRegistry;
class ToolView;

// The interaction state of one level, shared by all its views: an entity being created point by
// point, or the chosen tool with the selection and, during a drag, the live tool instance.
//
// The selection is a set of the level's entities, kept in drawing order; one of them, the one last
// clicked, is the current entity, which everything that works on one entity reads. The current
// entity is null exactly when the selection is empty. The set follows the level's list as it
// changes: an entity that leaves the level leaves the selection.
class EditController : public DocumentController, private DocumentObserver {
public:
    // With preferences the controller follows those shared choices, else choices of its own.
    EditController(CdocMain& document, const ToolRegistry& tools, EditorPreferences* preferences = nullptr);
    ~EditController() override;
    EditController(const EditController&) = delete;
    EditController& operator=(const EditController&) = delete;

    // The document's controller, or null when it has none.
    static EditController* Of(CdocMain& document);
    static const EditController* Of(const CdocMain& document);
    // Commits the live tool of the document's controller, as a release would, when it has one.
    static void CommitLiveTool(CdocMain& document);
    // A document factory that gives each document an EditController using tools.
    static CdocMain::ControllerFactory Factory(const ToolRegistry& tools,
                                               EditorPreferences* preferences = nullptr);

    // Starts creating an entity of the kind; false (and ModeIdle) when the registry has no such kind.
    bool BeginCreate(const std::string& kindName);
    // Finishes (inserting the entity on top and selecting it) or cancels the entity being created.
    void EndCreate(bool cancel);
    // 0 keeps the chosen tool; a negative id chooses none (ModeIdle).
    void SelectTool(int commandId) override;
    // Makes entity (null: nothing) the only selected entity and the current one.
    void SelectEntity(Entity* entity) override;
    // Adds entity to the selection as the current entity, or takes it out when it is selected
    // (another selected entity, the top one, then becomes current). Entities not in the level are
    // ignored.
    void ToggleEntity(Entity* entity);
    // Selects entities (those in the level), adding them to the selection with add, else in
    // place of it. current becomes the current entity when it is selected afterwards; otherwise the
    // current entity stays when it is still selected, or else the last of entities does.
    void SelectEntities(const std::vector<Entity*>& entities, Entity* current, bool add) override;
    // Makes entity, which must be selected, the current entity without changing the set.
    void MakeCurrent(Entity* entity);
    void SelectAll();
    void SelectNone();
    // A selection rectangle being dragged. The selection it starts from is the base, which each update
    // adds to (add) or replaces, following the level's list as the selection does.
    void BeginRectangle(bool add);
    // The selection becomes the base, with add, and the entities at positions (ascending); the current
    // entity stays when it is still selected, else the last of them becomes current. Nothing is
    // refreshed when the selection is that already.
    void UpdateRectangle(const std::vector<int>& positions);
    // Ends the rectangle; cancelled, the selection is the base again.
    void EndRectangle(bool cancel);
    // True in the tool mode with at least one entity selected.
    bool HasSelection() const { return mode == ModeTool && !selection.Empty(); }
    int SelectionCount() const override { return mode == ModeTool ? selection.Count() : 0; }
    Entity* FirstSelected() const override { return mode == ModeTool ? TopSelected() : nullptr; }
    Entity* LastSelected() const override {
        return mode == ModeTool ? document.GetEntityAt(selection.Last()) : nullptr;
    }
    bool IsSelected(const Entity* entity) const;
    // The selected entities from the top of the drawing order.
    std::vector<Entity*> SelectedEntities() const override;
    // The selected positions of the level's list.
    const EntitySelection& Selection() const { return selection; }
    // The status text while nothing is being done: "Ready", or how many entities are selected when
    // more than one is.
    std::string IdleText() const;

    // Rotate and Scale turn a selection of several about its centre, or each entity about its own
    // pivot.
    PivotChoice GetPivotChoice() const { return preferences->pivot; }
    void SetPivotChoice(PivotChoice choice);
    // View > Pick Inside Outlines.
    bool PickInside() const { return preferences->pickInside; }
    void SetPickInside(bool pickInside) { preferences->pickInside = pickInside; }
    // View > Snap to Entities.
    bool SnapToEntities() const { return preferences->snapToEntities; }
    void SetSnapToEntities(bool on) { preferences->snapToEntities = on; }
    // The centre Rotate and Scale use for a selection of several: the pivot placed with Move pivot
    // point since the selection last changed, else the centre of the selection's bounds. Nothing
    // without a selection of several.
    std::optional<Vector3> GroupPivot() const;
    // The union of the selected entities' bounds (Entity::GetBounds), measured once for as long as
    // the level and the set stay as they are; nothing when no selected entity has points.
    std::optional<BoundingBox> SelectionBounds() const;
    void SetGroupPivot(const Vector3& pivot);
    // Makes a live tool of the chosen kind for the selection; false when none results.
    bool StartTool();
    // Commits (the change becomes a step of the document's history, named after the tool) or
    // cancels (the entity is restored) the live tool. With several entities selected the drag moves
    // them all (Reshape excepted) and the step holds the whole gesture.
    void EndTool(bool cancel);
    // The left button released: commits the live tool. A road end that Edit Curve drops on another
    // road's end (exactly there, as a snap leaves it) first turns its handle to continue that road
    // smoothly, unless Control is held.
    void DropTool(KeyFlags keyFlags);
    // The level position the live tool's pivot point stands for when it is begun on pressed: the
    // selection's centre for Rotate, Scale and Move pivot point while several are selected, else the
    // entity's pivot.
    Vector3 ToolCentre(const Entity& pressed) const;
    // Begins the live tool on the pressed entity at the press: point and start (snapped) where the
    // press was, pivotPoint the client point of ToolCentre.
    void BeginTool(ClientPoint point, ClientPoint pivotPoint, const Vector3& start, ToolView& view,
                   Entity& pressed);
    // How a drag movement may snap to entities: the pointer's displacement since the press, not
    // snapped to the grid, and the snap distance in level units.
    struct DragSnapping {
        Vector3 offset;
        double radius = 0.0;
    };
    // A drag movement: the live tool follows, and the rest of the selection with it. With snapping
    // (and Alt not held) the points the tool drags, moved by its offset, snap to the best target
    // within its radius: the drag then moves by what takes that point exactly onto the target, else
    // to position as before. Translate snaps by the pressed entity's control points (a selection of
    // several moving by the same offset, never snapping to a selected entity), Reshape by its point
    // (not to itself), Move pivot point by the pivot. Returns the status text.
    std::string TrackTool(ClientPoint point, const Vector3& position, KeyFlags keyFlags,
                          const std::optional<DragSnapping>& snapping = std::nullopt);
    // The target the latest movement of the live tool snapped to; nothing without a live tool.
    const SnapTarget* ToolSnap() const { return tool && toolSnap ? &*toolSnap : nullptr; }
    // Backspace during a drag: the tool and the whole selection back as they were at the press.
    void ResetTool();
    // The live tool's status text, with the number of entities it changes when more than one.
    std::string ToolStatusText() const;
    // Moves the selected entity by (dx, dy) level units as a committed Translate drag of that
    // length would; the one way the keyboard moves an entity. False, changing nothing, without a
    // selection, while creating, while a tool is live, or when a coordinate would not stay finite.
    bool Nudge(double dx, double dy);
    // Copies of the selected entities, moved by offset, on top in their order as one step, then
    // selected. False, changing nothing, without a selection or while a tool is live.
    bool Duplicate(const Vector3& offset);
    // Shows on view (the view handling the input) the chosen tool's cursor for 0, the default
    // cursor for -1, else that command's cursor.
    void UseCursor(int commandId, ToolView& view);
    void RefreshCommandStates() override;
    // A drag or a placing (an entity with points placed, not yet finished) is under way: a state
    // the level cannot be saved, undone or redone in.
    bool Busy() const;
    // The curve tool is chosen and the current entity is a road: the views draw its handle lines.
    bool ShowsHandleLines() const;

    // The level's snap targets, indexed on first use and kept up to date with the level from then on.
    EntitySnap& Snap();

    Entity* GetCurrentEntity() const override { return currentEntity; }
    EditMode GetMode() const override { return mode; }
    int GetToolId() const { return toolId; }
    Tool* GetTool() const { return tool.get(); }
    CdocMain& GetDocument() const { return document; }
    const ToolRegistry& GetTools() const { return tools; }

    // After an entity is finished, the next one of the same kind is started at once.
    bool continuous = false;
    // The time a nudge is made at; nudges of the same selection less than kNudgeMergeWindow apart
    // are one step of the history.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
    static constexpr std::chrono::steady_clock::duration kNudgeMergeWindow = std::chrono::seconds(1);
    const CursorShape defaultCursor = CursorShape::Cross;

private:
    void CommitTool();
    struct GroupDrag;
    void StartGroup();
    void FollowGroup(const Vector3& position, KeyFlags keyFlags);
    // The point the movement pins onto a target, if it snaps.
    std::optional<Tool::DragPoint> SnapDrag(const DragSnapping& snapping);
    // The points the live drag moves, and where the one of index stood at the press.
    std::vector<Tool::DragPoint> DraggedPoints() const;
    Vector3 DraggedStart(int index) const;
    void RevertGroup();
    void CommitGroup();
    // After the set changed: the group pivot is forgotten, the panels, views and command states
    // follow, and the status text tells the count when it is or was more than one.
    void SelectionChanged(int countBefore);
    // Commits a live tool and leaves creation (discarding the entity), runs change on the set, makes
    // sure the current entity is a selected one, then tells of the change.
    template <typename Change> void ChangeSelection(Change change);
    Entity* TopSelected() const;

    void EntityInserted(CdocMain& document, int position, Entity& entity) override;
    void EntityRemoved(CdocMain& document, int position, Entity& entity) override;
    void EntitiesRemoved(CdocMain& document, const std::vector<int>& positions,
                         const std::vector<Entity*>& entities) override;
    void EntitiesInserted(CdocMain& document, const std::vector<int>& positions,
                          const std::vector<Entity*>& entities) override;
    void EntityMoved(CdocMain& document, int from, int to) override;
    void EntitiesReset(CdocMain& document) override;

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
    std::unique_ptr<GroupDrag> group;
    std::unique_ptr<EntitySnap> snap;
    std::optional<SnapTarget> toolSnap;
    // The live tool's start position, as given to BeginTool.
    Vector3 toolStart;
    EntitySelection selection;
    // While a selection rectangle is dragged: the selection it started from.
    std::optional<EntitySelection> rectangleBase;
    bool rectangleAdds = false;
    EditorPreferences ownPreferences;
    EditorPreferences* preferences;
    std::optional<Vector3> placedPivot;
    // The selection's bounds, as they were when the level and the set were last as they are now.
    mutable std::optional<BoundingBox> bounds;
    mutable bool boundsKnown = false;
    mutable std::uint64_t boundsRevision = 0;
    std::uint64_t selectionRevision = 0;
    mutable std::uint64_t boundsSelectionRevision = 0;
};
