#include "CdocMain.h"

#include "CommandIds.h"
#include "DocumentObserver.h"
#include "DocumentShell.h"
#include "Entity.h"
#include "EntityRegistry.h"
#include "HistorySteps.h"
#include "SelectionSteps.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>

namespace {

Vector3 Mirrored(Vector3 p, bool horizontal) {
    if (horizontal) {
        p.x = -p.x;
    } else {
        p.y = -p.y;
    }
    return p;
}

void MirrorPoints(Entity& entity, bool horizontal) {
    for (int j = 0; j < entity.GetPointCount(); ++j) {
        Vector3 p;
        entity.GetPoint(p, j);
        entity.ReplacePoint(Mirrored(p, horizontal), j);
    }
}

// Compares bytes, not values, so 0.0 and -0.0 count as different. A pivot that differs only in
// that way is then kept by MirrorAll instead of coming back with another sign.
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

} // namespace

template <typename Notify> void CdocMain::NotifyObservers(Notify notify) {
    // A copy, so that an observer may remove itself (or another) while it is being told.
    const std::vector<DocumentObserver*> current = observers;
    for (DocumentObserver* observer : current) {
        // Looked up again before each call, because an observer removed during this round may no
        // longer exist. One added during the round is not in the copy and first hears of the next
        // change.
        if (std::find(observers.begin(), observers.end(), observer) != observers.end()) {
            notify(*observer);
        }
    }
}

CdocMain::CdocMain(const EntityRegistry& registry_, const TextureLibrary& library_, DocumentShell& shell_,
                   ControllerFactory controllerFactory_)
    : registry(registry_), library(library_), shell(shell_),
      controllerFactory(std::move(controllerFactory_)) {}

CdocMain::~CdocMain() {
    // Sent from the destructor's body, while the members still exist, so observers can remove
    // themselves here.
    NotifyObservers([this](DocumentObserver& o) { o.DocumentDestroyed(*this); });
}

bool CdocMain::OnNewDocument() {
    DeleteContents();
    // DeleteContents clears the history but leaves forcedModified as it was, so the flag has to be
    // reset separately.
    SetModifiedFlag(false);
    lastError.clear();
    lastRead = LevelReadResult();
    missingTextureWords.clear();
    CreateController();
    if (controller) {
        controller->SelectTool(CommandSelect);
    }
    RefreshAll();
    return true;
}

bool CdocMain::OnOpenDocument(const std::string& path) {
    // The file is opened before anything is dropped, so a path that cannot be opened leaves the
    // document as it was. A read that fails after that (a folder, a device, a disk error) has
    // already dropped the contents, as the framework's open step does.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        lastError = std::strerror(errno);
        lastRead = LevelReadResult();
        lastRead.ok = false;
        lastRead.error = lastError;
        return false;
    }
    std::fclose(file);
    missingTextureWords.clear();
    DeleteContents();
    try {
        CreateController();
        // Entities are named and numbered as AssignNameAndNumber would name them one after the
        // other, on the reading threads; the index learns the names in one step at the end.
        std::vector<std::pair<const char*, int>> kinds;
        LevelReader reader(
            library, [this](std::string_view kind) { return registry.CreateEntity(kind); },
            [this, &kinds](std::vector<std::unique_ptr<Entity>>& read) {
                for (const std::unique_ptr<Entity>& entity : read) {
                    const char* kind = entity->GetClassName();
                    auto it = std::find_if(kinds.begin(), kinds.end(),
                                           [kind](const auto& k) { return k.first == kind; });
                    if (it == kinds.end()) {
                        kinds.emplace_back(kind, 1);
                    } else {
                        ++it->second;
                    }
                }
                entities.insert(entities.end(), std::make_move_iterator(read.begin()),
                                std::make_move_iterator(read.end()));
            });
        reader.SetPrepare([](Entity& entity, std::size_t position, std::size_t ofClass) {
            entity.RecalculatePivot();
            entity.SetName(NameNumberIndex::FormatName(entity.GetClassName(), static_cast<int>(ofClass) + 1));
            entity.SetNumber(static_cast<int>(position) + 1);
            entity.pickIndex.value = static_cast<int>(position);
        });
        lastRead = reader.ReadFile(path);
        for (const auto& [kind, count] : kinds) {
            nameIndex.AddFirstNames(kind, count);
        }
        nameIndex.AddFirstNumbers(GetEntityCount());
        if (lastRead.ok) {
            CollectMissingTextureWords();
        }
    } catch (const std::bad_alloc&) {
        // A level too large for the memory left fails to open like an unreadable file. What was
        // read is released first, so that reporting it has memory to work with.
        missingTextureWords.clear();
        DeleteContents();
        lastRead = LevelReadResult();
        lastRead.ok = false;
        lastRead.error = std::strerror(ENOMEM);
    }
    NotifyObservers([this](DocumentObserver& o) { o.EntitiesReset(*this); });
    if (!lastRead.ok) {
        lastError = lastRead.error;
        DeleteContents();
        SetModifiedFlag(false);
        return false;
    }
    lastError.clear();
    SetModifiedFlag(false);
    if (controller) {
        controller->SelectTool(CommandSelect);
    }
    RefreshAll();
    RefreshCommandStates();
    return true;
}

bool CdocMain::OnSaveDocument(const std::string& path) {
    std::string error;
    // On failure the modified flag and the history's clean mark stay untouched, so the unsaved
    // changes still count as unsaved.
    if (!Writer().SaveFile(path, error)) {
        lastError = error;
        return false;
    }
    lastError.clear();
    SetModifiedFlag(false);
    return true;
}

LevelWriter CdocMain::Writer() const {
    return LevelWriter(library, entities.size(),
                       [this](std::size_t position) -> const Entity& { return *entities[position]; });
}

void CdocMain::DeleteContents() {
    // The controller goes first because its tool may still point at entities or hold a change that
    // refers to the level.
    controller.reset();
    const bool wasModified = IsModified();
    history.Clear();
    // The entities stay alive until the observers have let go of them.
    std::vector<std::unique_ptr<Entity>> dropped = std::move(entities);
    entities.clear();
    nameIndex.Clear();
    NotifyObservers([this](DocumentObserver& o) { o.EntitiesReset(*this); });
    dropped.clear();
    ModifiedMayHaveChanged(wasModified);
    shell.HistoryChanged(*this);
    shell.RefreshHierarchy();
    shell.RefreshColourTextureBar();
    RefreshCommandStates();
}

void CdocMain::SetModifiedFlag(bool value) {
    const bool wasModified = IsModified();
    forcedModified = value;
    if (!value) {
        history.SetClean();
        shell.HistoryChanged(*this);
    }
    ModifiedMayHaveChanged(wasModified);
}

void CdocMain::ModifiedMayHaveChanged(bool wasModified) {
    // Callers read IsModified before their change and pass it in, so the shell hears only of real
    // flips of the flag, not of each further edit to a modified level.
    if (IsModified() != wasModified) {
        shell.ModifiedFlagChanged(*this);
    }
}

void CdocMain::Apply(std::unique_ptr<HistoryStep> step) {
    if (!step) {
        return;
    }
    step->Redo(*this);
    if (history.MergeIntoLast(*step)) {
        shell.HistoryChanged(*this);
        RefreshCommandStates();
        return;
    }
    Keep(std::move(step));
}

void CdocMain::Keep(std::unique_ptr<HistoryStep> step) {
    const bool wasModified = IsModified();
    history.Push(std::move(step));
    ModifiedMayHaveChanged(wasModified);
    shell.HistoryChanged(*this);
    RefreshCommandStates();
}

void CdocMain::Undo() {
    GoToStep(history.Index() - 1);
}

void CdocMain::Redo() {
    GoToStep(history.Index() + 1);
}

void CdocMain::GoToStep(int index) {
    // Undo at step 0 asks for -1 and Redo at the end for Count() + 1; both stop here, so neither
    // needs a check of its own.
    if (index < 0 || index > history.Count() || index == history.Index()) {
        return;
    }
    const bool wasModified = IsModified();
    const HistoryStep* last = nullptr;
    const bool undoing = index < history.Index();
    // Each Take call moves the history's index by one. Going from 5 to 2 undoes three steps,
    // newest first, and the shell is told once, after the last of them.
    while (history.Index() != index) {
        HistoryStep* step = undoing ? history.TakeUndo() : history.TakeRedo();
        if (undoing) {
            step->Undo(*this);
        } else {
            step->Redo(*this);
        }
        last = step;
    }
    ModifiedMayHaveChanged(wasModified);
    shell.HistoryChanged(*this);
    ShowStepResult(last, undoing);
}

void CdocMain::ShowStepResult(const HistoryStep* step, bool undone) {
    Entity* affected = step != nullptr ? step->Affected(*this, undone) : nullptr;
    std::vector<Entity*> all;
    if (step != nullptr) {
        step->AffectedEntities(*this, undone, all);
    }
    if (controller && all.size() > 1) {
        controller->SelectEntities(all, affected, false);
    } else if (controller) {
        controller->SelectEntity(affected);
    } else {
        RefreshAll();
    }
    RefreshCommandStates();
}

Entity* CdocMain::GetEntityAt(int position) const {
    if (position < 0 || position >= GetEntityCount()) {
        return nullptr;
    }
    return entities[position].get();
}

int CdocMain::PositionOf(const Entity* entity) const {
    if (entity == nullptr) {
        return -1;
    }
    int position = entity->pickIndex.value;
    // An index found holding the entity is its position, stale or not.
    if (position >= staleFrom && GetEntityAt(position) != entity) {
        RenumberStaleIndices();
        position = entity->pickIndex.value;
    }
    return GetEntityAt(position) == entity ? position : -1;
}

Entity* CdocMain::InsertEntity(int position, std::unique_ptr<Entity> entity) {
    // The entity is passed by value, so a refused position destroys it; the caller does not get it
    // back.
    if (!entity || position < 0 || position > GetEntityCount()) {
        return nullptr;
    }
    Entity* inserted = entity.get();
    nameIndex.Add(*inserted);
    entities.insert(entities.begin() + position, std::move(entity));
    // Its own index at once: an index kept from elsewhere could pass for a valid one.
    inserted->pickIndex.value = position;
    RenumberFrom(position);
    NotifyObservers([&](DocumentObserver& o) { o.EntityInserted(*this, position, *inserted); });
    return inserted;
}

std::unique_ptr<Entity> CdocMain::TakeEntity(int position) {
    if (position < 0 || position >= GetEntityCount()) {
        return nullptr;
    }
    std::unique_ptr<Entity> taken = std::move(entities[position]);
    entities.erase(entities.begin() + position);
    // Gives the name and number free for reuse while the taken entity still carries them. Putting
    // it back through InsertEntity enters them again.
    nameIndex.Remove(*taken);
    RenumberFrom(position);
    NotifyObservers([&](DocumentObserver& o) { o.EntityRemoved(*this, position, *taken); });
    return taken;
}

namespace {

bool Ascending(const std::vector<int>& positions, int end) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (positions[i] < (i == 0 ? 0 : positions[i - 1] + 1) || positions[i] >= end) {
            return false;
        }
    }
    return !positions.empty();
}

std::vector<Entity*> Pointers(const std::vector<std::unique_ptr<Entity>>& owned) {
    std::vector<Entity*> pointers;
    pointers.reserve(owned.size());
    for (const std::unique_ptr<Entity>& entity : owned) {
        pointers.push_back(entity.get());
    }
    return pointers;
}

} // namespace

std::vector<std::unique_ptr<Entity>> CdocMain::TakeEntities(const std::vector<int>& positions) {
    std::vector<std::unique_ptr<Entity>> taken;
    if (!Ascending(positions, GetEntityCount())) {
        return taken;
    }
    taken.reserve(positions.size());
    auto next = positions.begin();
    auto write = entities.begin() + positions.front();
    for (auto read = write; read != entities.end(); ++read) {
        if (next != positions.end() && read - entities.begin() == *next) {
            taken.push_back(std::move(*read));
            ++next;
        } else {
            *write++ = std::move(*read);
        }
    }
    entities.erase(write, entities.end());
    // From the bottom up, and back in from the top down, as single removals and their undoing go:
    // the index frees and takes the highest numbers fastest.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        nameIndex.Remove(**it);
    }
    RenumberFrom(positions.front());
    const std::vector<Entity*> out = Pointers(taken);
    NotifyObservers([&](DocumentObserver& o) { o.EntitiesRemoved(*this, positions, out); });
    return taken;
}

bool CdocMain::InsertEntities(const std::vector<int>& positions,
                              std::vector<std::unique_ptr<Entity>>& added) {
    if (positions.size() != added.size() ||
        !Ascending(positions, GetEntityCount() + static_cast<int>(added.size())) ||
        std::find(added.begin(), added.end(), nullptr) != added.end()) {
        return false;
    }
    const std::vector<Entity*> in = Pointers(added);
    const auto before = static_cast<std::ptrdiff_t>(entities.size());
    entities.resize(entities.size() + added.size());
    auto read = entities.begin() + before;
    // From the end down to the first new place, each slot takes a new entity or the next old one.
    std::size_t k = added.size();
    for (auto write = entities.end(); k > 0;) {
        --write;
        if (write - entities.begin() == positions[k - 1]) {
            *write = std::move(added[--k]);
            // Its own index at once: an index kept from elsewhere could pass for a valid one.
            (*write)->pickIndex.value = positions[k];
        } else {
            *write = std::move(*--read);
        }
    }
    for (Entity* entity : in) {
        nameIndex.Add(*entity);
    }
    added.clear();
    RenumberFrom(positions.front());
    NotifyObservers([&](DocumentObserver& o) { o.EntitiesInserted(*this, positions, in); });
    return true;
}

void CdocMain::UpdateIndices() const {
    for (int i = 0; i < GetEntityCount(); ++i) {
        entities[i]->pickIndex.value = i;
    }
    staleFrom = INT_MAX;
}

void CdocMain::RenumberStaleIndices() const {
    for (int i = staleFrom; i < GetEntityCount(); ++i) {
        entities[i]->pickIndex.value = i;
    }
    staleFrom = INT_MAX;
}

void CdocMain::AssignNameAndNumber(Entity& entity) {
    const bool listed = PositionOf(&entity) >= 0;
    // Both are chosen while a listed entity is still in the index, so its present name and number
    // count as taken. It leaves the index before they are overwritten, because Remove is given
    // only the entity to go by.
    std::string name = nameIndex.NextName(entity.GetClassName());
    const int number = nameIndex.NextNumber();
    if (listed) {
        nameIndex.Remove(entity);
    }
    entity.SetName(std::move(name));
    entity.SetNumber(number);
    if (listed) {
        nameIndex.Add(entity);
        EntityChanged(entity);
    }
}

void CdocMain::ChangeDrawingOrder(OrderMove move, Entity* entity) {
    if (entity == nullptr && controller) {
        const std::vector<Entity*> selected = controller->SelectedEntities();
        if (selected.size() > 1) {
            ChangeDrawingOrderOf(move, selected);
            return;
        }
        entity = controller->GetCurrentEntity();
    }
    const int from = PositionOf(entity);
    if (from < 0) {
        return;
    }
    const int last = GetEntityCount() - 1;
    int to = from;
    switch (move) {
    case MoveUp:
        to = from - 1;
        break;
    case MoveToTop:
        to = 0;
        break;
    case MoveDown:
        to = from + 1;
        break;
    case MoveToBottom:
        to = last;
        break;
    }
    if (to < 0 || to > last || to == from) {
        return;
    }
    Apply(MakeMoveStep(StepName(OrderStepName(move), *entity), from, to));
    RefreshAll();
}

void CdocMain::ChangeDrawingOrderOf(OrderMove move, const std::vector<Entity*>& selected) {
    // The selection moves as a block, its members keeping their order: towards the top each in
    // turn from the top one, towards the bottom from the bottom one; a member already against the
    // end (or against members there) stays.
    std::vector<int> positions;
    positions.reserve(selected.size());
    for (const Entity* e : selected) {
        positions.push_back(PositionOf(e));
    }
    const bool up = move == MoveUp || move == MoveToTop;
    const int count = GetEntityCount();
    std::vector<std::pair<int, int>> moves;
    moves.reserve(positions.size());
    bool moving = false;
    const int n = static_cast<int>(positions.size());
    for (int k = 0; k < n; ++k) {
        const int i = up ? k : n - 1 - k;
        const int from = positions[static_cast<std::size_t>(i)];
        int to = from;
        switch (move) {
        case MoveUp:
            to = std::max(from - 1, k);
            break;
        case MoveToTop:
            to = k;
            break;
        case MoveDown:
            to = std::min(from + 1, count - 1 - k);
            break;
        case MoveToBottom:
            to = count - 1 - k;
            break;
        }
        // Moving a member shifts only the entities between its two places, all of them on the side
        // of those already moved: the later members' positions still hold.
        moves.emplace_back(from, to);
        moving = moving || to != from;
    }
    if (!moving) {
        return;
    }
    Apply(MakeBlockMoveStep(GroupStepName(OrderStepName(move), selected.size()), std::move(moves)));
    RefreshAll();
}

const char* CdocMain::OrderStepName(OrderMove move) {
    static const char* const names[] = {"Move up", "Move to top", "Move down", "Move to bottom"};
    return names[move + 1];
}

void CdocMain::MoveEntity(int from, int to) {
    const int last = GetEntityCount() - 1;
    if (from < 0 || to < 0 || from > last || to > last || from == to) {
        return;
    }
    // The names and numbers in the list stay the same, so the name index is left alone.
    const auto at = entities.begin();
    if (to < from) {
        std::rotate(at + to, at + from, at + from + 1);
    } else {
        std::rotate(at + from, at + from + 1, at + to + 1);
    }
    Renumber(std::min(from, to), std::max(from, to));
    // The moved entity's own index at once, so that finding it (to select it) renumbers nothing.
    entities[to]->pickIndex.value = to;
    NotifyObservers([&](DocumentObserver& o) { o.EntityMoved(*this, from, to); });
}

void CdocMain::SwapEntityState(Entity& entity, std::unique_ptr<Entity>& state) {
    std::unique_ptr<Entity> former = CopyEntityState(entity);
    nameIndex.Remove(entity);
    AssignEntityState(entity, *state);
    nameIndex.Add(entity);
    state = std::move(former);
    EntityChanged(entity);
}

bool CdocMain::CanChangeDrawingOrder(OrderMove move) const {
    if (!HasSelection()) {
        return false;
    }
    if (const int n = controller->SelectionCount(); n > 1) {
        // Possible while a member is not packed against the end it would go to: n members in drawing
        // order are packed at the top when the last of them is the n-th, at the bottom when the first is.
        if (move == MoveUp || move == MoveToTop) {
            return PositionOf(controller->LastSelected()) != n - 1;
        }
        return PositionOf(controller->FirstSelected()) != GetEntityCount() - n;
    }
    const int position = PositionOf(controller->GetCurrentEntity());
    if (move == MoveUp || move == MoveToTop) {
        return position > 0;
    }
    return position < GetEntityCount() - 1;
}

void CdocMain::DeleteSelected(const std::string& stepName) {
    if (!controller) {
        return;
    }
    std::vector<Entity*> selected = controller->SelectedEntities();
    Entity* entity = controller->GetCurrentEntity();
    if (PositionOf(entity) < 0) {
        return;
    }
    controller->SelectEntity(nullptr);
    if (selected.size() > 1) {
        const std::string name = GroupStepName(stepName, selected.size());
        Apply(MakeRemovalsStep(name, *this, std::move(selected)));
    } else {
        Apply(MakeRemovalStep(StepName(stepName, *entity), *this, *entity));
    }
    RefreshCommandStates();
    RefreshAll();
}

void CdocMain::FlipHorizontal() {
    Flip(true);
}

void CdocMain::FlipVertical() {
    Flip(false);
}

bool CdocMain::HasSelection() const {
    // The mode matters because in ModeCreate the current entity is one still being made, outside
    // the list.
    return controller && controller->GetCurrentEntity() != nullptr && controller->GetMode() == ModeTool;
}

void CdocMain::RefreshAll() {
    shell.RefreshHierarchy();
    shell.RefreshColourTextureBar();
    shell.UpdateAllViews(*this);
}

void CdocMain::RefreshCommandStates() {
    if (controller) {
        controller->RefreshCommandStates();
    } else {
        shell.RefreshCommandStates();
    }
}

void CdocMain::AddObserver(DocumentObserver& observer) {
    if (std::find(observers.begin(), observers.end(), &observer) == observers.end()) {
        observers.push_back(&observer);
    }
}

void CdocMain::RemoveObserver(DocumentObserver& observer) {
    observers.erase(std::remove(observers.begin(), observers.end(), &observer), observers.end());
}

void CdocMain::EntityChanged(Entity& entity) {
    // Entities outside the list, such as one still being created, are unknown to observers, so
    // their changes are not reported.
    if (PositionOf(&entity) >= 0) {
        NotifyObservers([&](DocumentObserver& o) { o.EntityChanged(*this, entity); });
    }
}

void CdocMain::CreateController() {
    // Calling an empty std::function would throw, so a document without a factory simply runs
    // without a controller.
    controller = controllerFactory ? controllerFactory(*this) : nullptr;
}

void CdocMain::CollectMissingTextureWords() {
    // A level may name the same missing texture a million times, or a million missing textures. Parts
    // of the list, in the order of the file's lines, each find their words on the pool; the words are
    // then joined in that order, each kept once.
    ThreadPool& pool = ThreadPool::Shared();
    const std::size_t count = entities.size();
    const std::size_t parts = pool.Parts(count, 65536);
    std::vector<std::vector<std::string_view>> found(parts);
    pool.ForEach(parts, [&](std::size_t part) {
        std::unordered_set<std::string_view> seen;
        for (std::size_t k = count * part / parts; k < count * (part + 1) / parts; ++k) {
            const TextureBinding* binding = entities[count - 1 - k]->GetTexture();
            if (binding && !binding->texture && !binding->missingWord.empty() &&
                seen.insert(binding->missingWord).second) {
                found[part].push_back(binding->missingWord);
            }
        }
    });
    std::unordered_set<std::string_view> seen;
    for (const std::vector<std::string_view>& words : found) {
        for (const std::string_view word : words) {
            if (seen.insert(word).second) {
                missingTextureWords.emplace_back(word);
            }
        }
    }
}

void CdocMain::Flip(bool horizontal) {
    Apply(MakeFlipStep(horizontal ? "Flip horizontal" : "Flip vertical", horizontal));
    RefreshAll();
}

std::vector<KeptPivot> CdocMain::MirrorAll(bool horizontal) {
    // Mirroring is exact, so mirroring back restores every point; a pivot is mirrored back too,
    // which restores it wherever the recomputed pivot is the mirror image of the old one. The
    // others (a pivot moved by hand, or rounding) are kept.
    std::vector<KeptPivot> kept;
    for (int i = 0; i < GetEntityCount(); ++i) {
        Entity& entity = *entities[i];
        const Vector3 before = entity.GetPivot();
        MirrorPoints(entity, horizontal);
        entity.RecalculatePivot();
        if (!SameBits(entity.GetPivot(), Mirrored(before, horizontal))) {
            // Entries are added in ascending position; UnmirrorAll depends on that order.
            kept.push_back({i, before});
        }
    }
    NotifyObservers([this](DocumentObserver& o) { o.AllEntitiesChanged(*this); });
    return kept;
}

// Walks the list and the kept pivots together with a single cursor, so the list must be in the
// order it had when MirrorAll ran. With one kept pivot at position 1, entity 0 gets its pivot
// mirrored back, entity 1 gets the kept one, and the rest are mirrored.
void CdocMain::UnmirrorAll(bool horizontal, const std::vector<KeptPivot>& pivots) {
    auto next = pivots.begin();
    for (int i = 0; i < GetEntityCount(); ++i) {
        Entity& entity = *entities[i];
        MirrorPoints(entity, horizontal);
        if (next != pivots.end() && next->position == i) {
            entity.SetPivot((next++)->pivot);
        } else {
            entity.SetPivot(Mirrored(entity.GetPivot(), horizontal));
        }
    }
    NotifyObservers([this](DocumentObserver& o) { o.AllEntitiesChanged(*this); });
}

void CdocMain::RenumberFrom(int position) {
    Renumber(position, GetEntityCount() - 1);
}

void CdocMain::Renumber(int first, int last) {
    // A short run is renumbered at once; a long one (a change near the top of a large level) when
    // the indices are next read, once for however many changes come before that.
    constexpr int kEagerRun = 64;
    // With 101 entities after an insertion, one at 40 renumbers 61 entities now, while one at 10
    // only lowers staleFrom to 10. Taking the minimum keeps an earlier pending position from being
    // lost.
    if (last - first < kEagerRun) {
        for (int i = first; i <= last; ++i) {
            entities[i]->pickIndex.value = i;
        }
    } else {
        staleFrom = std::min(staleFrom, first);
    }
}
