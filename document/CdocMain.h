#pragma once

#include "DocumentController.h"
#include "LevelHistory.h"
#include "LevelReader.h"
#include "LevelWriter.h"
#include "NameNumberIndex.h"
#include "Vector3.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DocumentObserver;
class DocumentShell;
class Entity;
class EntityRegistry;
class TextureLibrary;

// How ChangeDrawingOrder moves an entity; the numbers are the main frame's argument values.
enum OrderMove : int { MoveUp = -1, MoveToTop = 0, MoveDown = 1, MoveToBottom = 2 };

// One open level: the entities in drawing order (position 0 on top), their automatic names and
// numbers, the modified flag, and the controller holding the level's interaction state.
// A pivot a flip could not compute back from the mirrored points: the one the entity at position
// had before the flip.
struct KeptPivot {
    int position;
    Vector3 pivot;
};

class CdocMain {
public:
    using ControllerFactory = std::function<std::unique_ptr<DocumentController>(CdocMain&)>;

    CdocMain(const EntityRegistry& registry, const TextureLibrary& library, DocumentShell& shell,
             ControllerFactory controllerFactory);
    ~CdocMain();
    CdocMain(const CdocMain&) = delete;
    CdocMain& operator=(const CdocMain&) = delete;

    // An empty level in the Select state.
    bool OnNewDocument();
    // Replaces the contents with the level file at path and selects the Select tool. On failure
    // (running out of memory included) returns false, the document is left empty and GetLastError
    // tells why.
    bool OnOpenDocument(const std::string& path);
    // Writes the level to path; on failure returns false, GetLastError tells why, and the
    // document stays modified.
    bool OnSaveDocument(const std::string& path);
    // A writer of the level as it is now (bottom entity first); use it before the list changes.
    LevelWriter Writer() const;
    // Drops the controller (and with it an entity being created) and every entity.
    void DeleteContents();

    // Modified while the history stands elsewhere than where the level was last opened or saved,
    // or after SetModifiedFlag(true) until the next save.
    bool IsModified() const { return forcedModified || !history.IsClean(); }
    // true marks the level modified whatever the history says; false marks where the history
    // stands now as the saved state.
    void SetModifiedFlag(bool value = true);
    const std::string& GetLastError() const { return lastError; }
    // What the last load left unread (stopLine, unreadLines) or why it failed.
    const LevelReadResult& GetLastReadResult() const { return lastRead; }
    // The texture words of the last opened level that name no file of the textures folder, each
    // once, in the order of the file's lines. Those entities draw untextured and keep the word.
    const std::vector<std::string>& GetMissingTextureWords() const { return missingTextureWords; }

    const std::vector<std::unique_ptr<Entity>>& Entities() const { return entities; }
    int GetEntityCount() const { return static_cast<int>(entities.size()); }
    // The entity at position, or null outside the list.
    Entity* GetEntityAt(int position) const;
    // The entity's position when it is in this document's list, else -1.
    int PositionOf(const Entity* entity) const;

    // Puts entity into the list before position (0 = top, GetEntityCount() = bottom) and keeps
    // the pick indexes (see UpdateIndices) and the name index up to date. Setting the modified flag and
    // refreshing stay with the caller. Returns the entity, or null when position is outside [0, count].
    Entity* InsertEntity(int position, std::unique_ptr<Entity> entity);
    // Takes the entity at position out of the list; null outside the list.
    std::unique_ptr<Entity> TakeEntity(int position);
    // Takes the entities at positions (ascending, each in the list) out in one pass over the list,
    // in that order; nothing when the positions are not such.
    std::vector<std::unique_ptr<Entity>> TakeEntities(const std::vector<int>& positions);
    // Puts each of added at its position of positions (ascending, as the list stands afterwards) in
    // one pass over the list, leaving added empty; false, changing nothing, when they do not fit.
    bool InsertEntities(const std::vector<int>& positions, std::vector<std::unique_ptr<Entity>>& added);

    // Sets the pick index of the entity at every position to that position, whatever it held.
    void UpdateIndices() const;
    // Renumbers only the positions a change near the top of a long list left out of date (see
    // Renumber). PositionOf calls it, and so must whoever else reads pick indices (picking, the
    // hierarchy): cheap when nothing is stale.
    void RenumberStaleIndices() const;
    // Gives entity the first free automatic name of its kind and the least free number.
    void AssignNameAndNumber(Entity& entity);
    // Moves entity (null: the controller's selection, several as a block keeping their order) within
    // the drawing order. Does nothing when the entity is not in the list or the move would pass an
    // end of it.
    void ChangeDrawingOrder(OrderMove move, Entity* entity = nullptr);
    // True when the move applies to the selection: its position is not already the end it goes to.
    bool CanChangeDrawingOrder(OrderMove move) const;
    // Deletes the selected entities as one step of the history named after stepName and the entity
    // ("Delete Tree01"), or the number of them ("Delete 3 entities"); the chosen tool stays with
    // nothing selected.
    void DeleteSelected(const std::string& stepName = "Delete");
    void FlipHorizontal();
    void FlipVertical();
    bool HasSelection() const;

    // The panels show the active document again and every view of this one redraws.
    void RefreshAll();
    // Through the controller, or straight to the shell when there is none.
    void RefreshCommandStates();

    // Observers are told of every change to the list and of changes to single entities; the
    // observer must outlive its registration or be removed (at the latest when told that the
    // document is destroyed).
    void AddObserver(DocumentObserver& observer);
    void RemoveObserver(DocumentObserver& observer);
    // Whoever changes a listed entity in place (its colour, texture, points) tells the observers.
    void EntityChanged(Entity& entity);

    // The level's history: every finished change as a step that can be undone and redone.
    const LevelHistory& History() const { return history; }
    // The one way a command changes the level: the step makes the change (its Redo), then becomes
    // the next step of the history, or part of the newest one when that takes it in
    // (HistoryStep::Merge). The steps that could have been redone go, the level is modified, the
    // shell is told. Refreshing the panels and views stays with the caller.
    void Apply(std::unique_ptr<HistoryStep> step);
    bool CanUndo() const { return history.CanUndo(); }
    bool CanRedo() const { return history.CanRedo(); }
    void Undo();
    void Redo();
    // Undoes or redoes until index steps are applied (0: the level as opened).
    void GoToStep(int index);
    void SetHistoryMemoryLimit(std::size_t bytes) { history.SetMemoryLimit(bytes); }

    // The operations history steps are made of. Each tells the observers but neither refreshes
    // nor touches the history or the modified flag.
    // Moves the entity at from to to, those in between shifting by one towards from.
    void MoveEntity(int from, int to);
    // Gives the listed entity the state held by state, and state the entity's former state.
    void SwapEntityState(Entity& entity, std::unique_ptr<Entity>& state);
    // Mirrors every entity about an axis and recomputes its pivot; gives the pivots that mirroring
    // back cannot compute.
    std::vector<KeptPivot> MirrorAll(bool horizontal);
    // Takes back MirrorAll: every point and pivot mirrored back, the kept pivots put back.
    void UnmirrorAll(bool horizontal, const std::vector<KeptPivot>& pivots);

    DocumentController* GetController() const { return controller.get(); }
    DocumentShell& Shell() const { return shell; }
    const EntityRegistry& Registry() const { return registry; }
    const TextureLibrary& Library() const { return library; }

private:
    // A drag's change, already made, kept as the next step (as Apply keeps its step).
    friend class EntityChange;
    void Keep(std::unique_ptr<HistoryStep> step);

    void ChangeDrawingOrderOf(OrderMove move, const std::vector<Entity*>& selected);
    static const char* OrderStepName(OrderMove move);
    void CreateController();
    void CollectMissingTextureWords();
    void Flip(bool horizontal);
    void RenumberFrom(int position);
    void Renumber(int first, int last);
    void ModifiedMayHaveChanged(bool wasModified);
    // After an undo or redo: the step's entity is selected, everything shows the level again.
    void ShowStepResult(const HistoryStep* step, bool undone);
    template <typename Notify> void NotifyObservers(Notify notify);

    const EntityRegistry& registry;
    const TextureLibrary& library;
    DocumentShell& shell;
    ControllerFactory controllerFactory;

    std::vector<std::unique_ptr<Entity>> entities;
    NameNumberIndex nameIndex;
    std::vector<DocumentObserver*> observers;
    // Before the controller, which may hold a change that refers to the level.
    LevelHistory history;
    // Declared after the entities so that it goes first: a live tool may point into the list.
    std::unique_ptr<DocumentController> controller;
    bool forcedModified = false;
    std::string lastError;
    LevelReadResult lastRead;
    std::vector<std::string> missingTextureWords;
    // The first position whose entity's pick index may be out of date; INT_MAX when none is.
    mutable int staleFrom = INT_MAX;
};
