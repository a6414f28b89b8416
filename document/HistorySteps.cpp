#include "HistorySteps.h"

#include "CdocMain.h"
#include "Entity.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Compares representations, not values: 0.0 and -0.0 differ, and a NaN equals a NaN with the same
// bits, so an untouched NaN does not look like a change.
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

std::size_t BindingBytes(const TextureBinding& binding) {
    return sizeof(TextureBinding) + (binding.missingWord.size() >= 16 ? binding.missingWord.capacity() : 0);
}

// The entity when it stands in the level, else null.
Entity* Listed(const CdocMain& document, Entity* entity) {
    return document.PositionOf(entity) >= 0 ? entity : nullptr;
}

// The state of one entity: undoing and redoing both swap it with the entity's.
class EntityStateStep : public HistoryStep {
public:
    EntityStateStep(std::string name, Entity& entity_, std::unique_ptr<Entity> state_)
        : HistoryStep(std::move(name)), entity(&entity_), state(std::move(state_)),
          bytes(sizeof(*this) + EntityStateBytes(*state)) {}

    void Undo(CdocMain& document) override { Swap(document); }
    void Redo(CdocMain& document) override { Swap(document); }
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain& document, bool) const override { return Listed(document, entity); }

private:
    void Swap(CdocMain& document) {
        if (Listed(document, entity)) {
            document.SwapEntityState(*entity, state);
        }
    }

    Entity* entity;
    std::unique_ptr<Entity> state;
    std::size_t bytes;
};

// An entity put into the level at position (inserted) or taken from there; the step holds the
// entity itself while it is out of the level, so that it comes back as the very same object.
class ListStep : public HistoryStep {
public:
    ListStep(std::string name, int position_, bool inserted_, Entity& entity_, std::unique_ptr<Entity> held_)
        : HistoryStep(std::move(name)), entity(&entity_), position(position_), inserted(inserted_),
          held(std::move(held_)), bytes(sizeof(*this) + EntityStateBytes(entity_)) {}

    void Undo(CdocMain& document) override { inserted ? Take(document) : Put(document); }
    void Redo(CdocMain& document) override { inserted ? Put(document) : Take(document); }
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain& document, bool undone) const override {
        if (undone == inserted) {
            return nullptr;
        }
        return document.GetEntityAt(position) == entity ? entity : Listed(document, entity);
    }

private:
    void Take(CdocMain& document) {
        // Where the step found or put it, as a rule: looking it up would bring the pick indices of
        // a long level up to date at every undo and redo near its top.
        const int at = document.GetEntityAt(position) == entity ? position : document.PositionOf(entity);
        if (at >= 0) {
            position = at;
            held = document.TakeEntity(at);
        }
    }
    void Put(CdocMain& document) {
        if (held) {
            document.InsertEntity(position, std::move(held));
        }
    }

    Entity* entity;
    int position;
    bool inserted;
    std::unique_ptr<Entity> held;
    std::size_t bytes;
};

// Entities taken from their places in the level all at once, and put back there all at once; the
// step holds them while they are out of the level.
class RemovalsStep : public HistoryStep {
public:
    RemovalsStep(std::string name, std::vector<int> positions_, std::vector<Entity*> entities_)
        : HistoryStep(std::move(name)), positions(std::move(positions_)), entities(std::move(entities_)) {
        bytes =
            sizeof(*this) + positions.capacity() * sizeof(int) + entities.capacity() * 2 * sizeof(Entity*);
        for (const Entity* entity : entities) {
            bytes += EntityStateBytes(*entity);
        }
    }

    void Undo(CdocMain& document) override {
        if (!held.empty()) {
            document.InsertEntities(positions, held);
        }
    }
    void Redo(CdocMain& document) override {
        if (!held.empty()) {
            return;
        }
        // Where the step found or put them, as a rule; else wherever they stand now.
        bool same = true;
        for (std::size_t i = 0; same && i < entities.size(); ++i) {
            same = document.GetEntityAt(positions[i]) == entities[i];
        }
        if (!same) {
            Relocate(document);
        }
        held = document.TakeEntities(positions);
    }
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain& document, bool undone) const override {
        return undone && !entities.empty() ? Listed(document, entities.back()) : nullptr;
    }
    void AffectedEntities(const CdocMain& document, bool undone, std::vector<Entity*>& out) const override {
        if (!undone) {
            return;
        }
        for (Entity* entity : entities) {
            if (Listed(document, entity)) {
                out.push_back(entity);
            }
        }
    }

private:
    void Relocate(const CdocMain& document) {
        std::vector<std::pair<int, Entity*>> found;
        for (Entity* entity : entities) {
            if (const int at = document.PositionOf(entity); at >= 0) {
                found.emplace_back(at, entity);
            }
        }
        std::sort(found.begin(), found.end());
        positions.clear();
        entities.clear();
        for (const auto& [at, entity] : found) {
            positions.push_back(at);
            entities.push_back(entity);
        }
    }

    std::vector<int> positions;
    std::vector<Entity*> entities;
    std::vector<std::unique_ptr<Entity>> held;
    std::size_t bytes = 0;
};

class MoveStep : public HistoryStep {
public:
    // For a move from 5 to 2, Undo calls MoveEntity(2, 5), and the entity is then looked up at 5;
    // after Redo it is looked up at 2.
    MoveStep(std::string name, int from_, int to_) : HistoryStep(std::move(name)), from(from_), to(to_) {}

    void Undo(CdocMain& document) override { document.MoveEntity(to, from); }
    void Redo(CdocMain& document) override { document.MoveEntity(from, to); }
    std::size_t Bytes() const override { return sizeof(*this); }
    Entity* Affected(const CdocMain& document, bool undone) const override {
        return document.GetEntityAt(undone ? from : to);
    }

private:
    int from;
    int to;
};

// A block of entities moved within the drawing order, member after member from its place to its
// new one. The members that stay where they are have their pair too, so that undo and redo select
// the whole block.
class BlockMoveStep : public HistoryStep {
public:
    BlockMoveStep(std::string name, std::vector<std::pair<int, int>> moves_)
        : HistoryStep(std::move(name)), moves(std::move(moves_)) {}

    void Undo(CdocMain& document) override {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            document.MoveEntity(it->second, it->first);
        }
    }
    void Redo(CdocMain& document) override {
        for (const auto& [from, to] : moves) {
            document.MoveEntity(from, to);
        }
    }
    std::size_t Bytes() const override { return sizeof(*this) + moves.capacity() * sizeof(moves[0]); }
    // The member moved last, or taken back last.
    Entity* Affected(const CdocMain& document, bool undone) const override {
        if (moves.empty()) {
            return nullptr;
        }
        return undone ? document.GetEntityAt(moves.front().first) : document.GetEntityAt(moves.back().second);
    }
    void AffectedEntities(const CdocMain& document, bool undone, std::vector<Entity*>& out) const override {
        const std::size_t first = out.size();
        for (const auto& [from, to] : moves) {
            if (Entity* entity = document.GetEntityAt(undone ? from : to)) {
                out.push_back(entity);
            }
        }
        // The members were moved from the end they went to: in drawing order from the top.
        if (moves.size() > 1 && moves.front().first > moves.back().first) {
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        }
    }

private:
    std::vector<std::pair<int, int>> moves;
};

class FlipStep : public HistoryStep {
public:
    FlipStep(std::string name, bool horizontal_) : HistoryStep(std::move(name)), horizontal(horizontal_) {}

    void Undo(CdocMain& document) override { document.UnmirrorAll(horizontal, pivots); }
    // Mirroring the same level again keeps the same pivots, so the size found by the first
    // mirroring stays.
    void Redo(CdocMain& document) override {
        pivots = document.MirrorAll(horizontal);
        if (bytes == 0) {
            bytes = sizeof(*this) + pivots.capacity() * sizeof(KeptPivot);
        }
    }
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain&, bool) const override { return nullptr; }

private:
    bool horizontal;
    std::vector<KeptPivot> pivots;
    std::size_t bytes = 0;
};

// Adding an offset to a coordinate and subtracting it again need not give the coordinate back, so
// the old coordinates are kept; the offsets are applied in turn, each exactly as it was first.
class TranslationStep : public HistoryStep {
public:
    TranslationStep(std::string name, const std::vector<Entity*>& entities, Vector3 offset,
                    std::chrono::steady_clock::time_point time, std::chrono::steady_clock::duration window_)
        : HistoryStep(std::move(name)), offsets{offset}, last(time), window(window_) {
        moved.reserve(entities.size());
        for (Entity* entity : entities) {
            moved.push_back({entity, entity->GetPivot(), entity->Points()});
        }
    }

    void Undo(CdocMain& document) override {
        for (const Moved& m : moved) {
            if (Listed(document, m.entity)) {
                for (int i = 0; i < static_cast<int>(m.points.size()); ++i) {
                    m.entity->ReplacePoint(m.points[static_cast<std::size_t>(i)], i);
                }
                m.entity->SetPivot(m.pivot);
                document.EntityChanged(*m.entity);
            }
        }
    }
    void Redo(CdocMain& document) override {
        for (const Moved& m : moved) {
            if (Listed(document, m.entity)) {
                Translate(*m.entity, offsets);
                document.EntityChanged(*m.entity);
            }
        }
    }
    std::size_t Bytes() const override {
        std::size_t bytes =
            sizeof(*this) + moved.capacity() * sizeof(Moved) + offsets.capacity() * sizeof(Vector3);
        for (const Moved& m : moved) {
            bytes += m.points.capacity() * sizeof(Vector3);
        }
        return bytes;
    }
    Entity* Affected(const CdocMain& document, bool) const override {
        return moved.empty() ? nullptr : Listed(document, moved.front().entity);
    }
    void AffectedEntities(const CdocMain& document, bool, std::vector<Entity*>& out) const override {
        for (const Moved& m : moved) {
            if (Listed(document, m.entity)) {
                out.push_back(m.entity);
            }
        }
    }
    bool Merge(HistoryStep& later) override {
        auto* next = dynamic_cast<TranslationStep*>(&later);
        const auto never = std::chrono::steady_clock::duration::zero();
        if (next == nullptr || window == never || next->window == never || next->last - last >= window ||
            next->last < last || next->moved.size() != moved.size()) {
            return false;
        }
        for (std::size_t i = 0; i < moved.size(); ++i) {
            if (moved[i].entity != next->moved[i].entity) {
                return false;
            }
        }
        offsets.insert(offsets.end(), next->offsets.begin(), next->offsets.end());
        last = next->last;
        return true;
    }

private:
    struct Moved {
        Entity* entity;
        Vector3 pivot;
        std::vector<Vector3> points;
    };

    static void Translate(Entity& entity, const std::vector<Vector3>& offsets) {
        for (const Vector3& d : offsets) {
            for (int i = 0; i < entity.GetPointCount(); ++i) {
                entity.ReplacePoint(entity.GetPoint(i) + d, i);
            }
            entity.SetPivot(entity.GetPivot() + d);
        }
    }

    std::vector<Moved> moved;
    std::vector<Vector3> offsets;
    std::chrono::steady_clock::time_point last;
    std::chrono::steady_clock::duration window;
};

class ColourStep : public HistoryStep {
public:
    ColourStep(std::string name, const std::vector<Entity*>& entities, Vector3 colour_)
        : HistoryStep(std::move(name)), colour(colour_) {
        old.reserve(entities.size());
        for (Entity* entity : entities) {
            old.push_back({entity, entity->GetColour()});
        }
    }

    void Undo(CdocMain& document) override {
        for (const Old& o : old) {
            Set(document, *o.entity, o.colour);
        }
    }
    void Redo(CdocMain& document) override {
        for (const Old& o : old) {
            Set(document, *o.entity, colour);
        }
    }
    std::size_t Bytes() const override { return sizeof(*this) + old.capacity() * sizeof(Old); }
    Entity* Affected(const CdocMain& document, bool) const override {
        return old.empty() ? nullptr : Listed(document, old.front().entity);
    }
    void AffectedEntities(const CdocMain& document, bool, std::vector<Entity*>& out) const override {
        for (const Old& o : old) {
            if (Listed(document, o.entity)) {
                out.push_back(o.entity);
            }
        }
    }

private:
    struct Old {
        Entity* entity;
        Vector3 colour;
    };

    static void Set(CdocMain& document, Entity& entity, const Vector3& c) {
        if (Listed(document, &entity)) {
            entity.SetColour(c);
            document.EntityChanged(entity);
        }
    }

    std::vector<Old> old;
    Vector3 colour;
};

// Each entity's binding before and after; undoing and redoing swap them.
class TextureStep : public HistoryStep {
public:
    TextureStep(std::string name, std::vector<BindingChange> changes_)
        : HistoryStep(std::move(name)), changes(std::move(changes_)) {
        bytes = sizeof(*this) + changes.capacity() * sizeof(BindingChange);
        for (BindingChange& change : changes) {
            if (change.binding) {
                bytes += BindingBytes(*change.binding);
            }
            if (const TextureBinding* now = change.entity->GetTexture()) {
                bytes += BindingBytes(*now);
            }
        }
    }

    void Undo(CdocMain& document) override { Swap(document); }
    void Redo(CdocMain& document) override { Swap(document); }
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain& document, bool) const override {
        return changes.empty() ? nullptr : Listed(document, changes.front().entity);
    }
    void AffectedEntities(const CdocMain& document, bool, std::vector<Entity*>& out) const override {
        for (const BindingChange& change : changes) {
            if (Listed(document, change.entity)) {
                out.push_back(change.entity);
            }
        }
    }

private:
    void Swap(CdocMain& document) {
        for (BindingChange& change : changes) {
            Entity& entity = *change.entity;
            if (!Listed(document, &entity)) {
                continue;
            }
            std::optional<TextureBinding> former;
            if (const TextureBinding* now = entity.GetTexture()) {
                former = *now;
            }
            entity.SetTexture(change.binding ? std::make_unique<TextureBinding>(*change.binding) : nullptr);
            change.binding = std::move(former);
            document.EntityChanged(entity);
        }
    }

    std::vector<BindingChange> changes;
    std::size_t bytes;
};

class CompositeStep : public HistoryStep {
public:
    CompositeStep(std::string name, std::vector<std::unique_ptr<HistoryStep>> steps_)
        : HistoryStep(std::move(name)), steps(std::move(steps_)) {}

    void Undo(CdocMain& document) override {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            (*it)->Undo(document);
        }
    }
    void Redo(CdocMain& document) override {
        for (const auto& step : steps) {
            step->Redo(document);
        }
    }
    std::size_t Bytes() const override {
        std::size_t bytes = sizeof(*this) + steps.capacity() * sizeof(steps[0]);
        for (const auto& step : steps) {
            bytes += step->Bytes();
        }
        return bytes;
    }
    // The entity of the part made or taken back last.
    Entity* Affected(const CdocMain& document, bool undone) const override {
        if (steps.empty()) {
            return nullptr;
        }
        return (undone ? steps.front() : steps.back())->Affected(document, undone);
    }
    void AffectedEntities(const CdocMain& document, bool undone, std::vector<Entity*>& out) const override {
        const std::size_t first = out.size();
        for (const auto& step : steps) {
            step->AffectedEntities(document, undone, out);
        }
        // Each once, in drawing order.
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                  [&](Entity* a, Entity* b) { return document.PositionOf(a) < document.PositionOf(b); });
        out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
    }

private:
    std::vector<std::unique_ptr<HistoryStep>> steps;
};

} // namespace

std::string StepName(const std::string& action, const Entity& entity) {
    return action + " " + entity.GetName();
}

void AssignEntityState(Entity& target, const Entity& source) {
    const PickIndex place = target.pickIndex;
    target.CopyFrom(source);
    // CopyFrom leaves the target's binding when the source has none.
    if (source.GetTexture() == nullptr && target.GetTexture() != nullptr) {
        target.SetTexture(nullptr);
    }
    target.pickIndex = place;
}

std::unique_ptr<Entity> CopyEntityState(const Entity& entity) {
    std::unique_ptr<Entity> copy = entity.CreateSame();
    AssignEntityState(*copy, entity);
    return copy;
}

bool SameEntityState(const Entity& a, const Entity& b) {
    if (&a.GetClass() != &b.GetClass() || a.GetName() != b.GetName() || a.GetNumber() != b.GetNumber() ||
        !SameBits(a.GetColour(), b.GetColour()) || !SameBits(a.GetPivot(), b.GetPivot()) ||
        !SameBits(a.GetWidth(), b.GetWidth()) || a.Points().size() != b.Points().size()) {
        return false;
    }
    if (!a.Points().empty() &&
        std::memcmp(a.Points().data(), b.Points().data(), a.Points().size() * sizeof(Vector3)) != 0) {
        return false;
    }
    return SameBinding(a.GetTexture(), b.GetTexture());
}

bool SameBinding(const TextureBinding* a, const TextureBinding* b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return a->enabled == b->enabled && SameBits(a->scale, b->scale) && a->texture == b->texture &&
           a->missingWord == b->missingWord;
}

std::size_t EntityStateBytes(const Entity& entity) {
    // The object itself (the largest kind is a little larger than its base), its points, its name
    // when it does not fit in place, and its binding.
    std::size_t bytes = sizeof(Entity) + 32 + entity.Points().capacity() * sizeof(Vector3);
    const std::string name = entity.GetName();
    if (name.size() >= 16) {
        bytes += name.capacity() + 1;
    }
    if (const TextureBinding* binding = entity.GetTexture()) {
        bytes += BindingBytes(*binding);
    }
    return bytes;
}

std::unique_ptr<HistoryStep> MakeInsertionStep(std::string name, int position,
                                               std::unique_ptr<Entity> entity) {
    Entity& inserted = *entity;
    return std::make_unique<ListStep>(std::move(name), position, true, inserted, std::move(entity));
}

std::unique_ptr<HistoryStep> MakeRemovalStep(std::string name, const CdocMain& document, Entity& entity) {
    return std::make_unique<ListStep>(std::move(name), document.PositionOf(&entity), false, entity, nullptr);
}

std::unique_ptr<HistoryStep> MakeRemovalsStep(std::string name, const CdocMain& document,
                                              std::vector<Entity*> entities) {
    std::vector<int> positions;
    positions.reserve(entities.size());
    for (const Entity* entity : entities) {
        positions.push_back(document.PositionOf(entity));
    }
    return std::make_unique<RemovalsStep>(std::move(name), std::move(positions), std::move(entities));
}

std::unique_ptr<HistoryStep> MakeMoveStep(std::string name, int from, int to) {
    return std::make_unique<MoveStep>(std::move(name), from, to);
}

std::unique_ptr<HistoryStep> MakeBlockMoveStep(std::string name, std::vector<std::pair<int, int>> moves) {
    return std::make_unique<BlockMoveStep>(std::move(name), std::move(moves));
}

std::unique_ptr<HistoryStep> MakeFlipStep(std::string name, bool horizontal) {
    return std::make_unique<FlipStep>(std::move(name), horizontal);
}

std::unique_ptr<HistoryStep> MakeTranslationStep(std::string name, std::vector<Entity*> entities,
                                                 Vector3 offset, std::chrono::steady_clock::time_point time,
                                                 std::chrono::steady_clock::duration mergeWindow) {
    return std::make_unique<TranslationStep>(std::move(name), entities, offset, time, mergeWindow);
}

std::unique_ptr<HistoryStep> MakeColourStep(std::string name, std::vector<Entity*> entities, Vector3 colour) {
    return std::make_unique<ColourStep>(std::move(name), entities, colour);
}

std::unique_ptr<HistoryStep> MakeTextureStep(std::string name, std::vector<BindingChange> changes) {
    return std::make_unique<TextureStep>(std::move(name), std::move(changes));
}

std::unique_ptr<HistoryStep> MakeEntityStateStep(std::string name, Entity& entity,
                                                 std::unique_ptr<Entity> state) {
    return std::make_unique<EntityStateStep>(std::move(name), entity, std::move(state));
}

std::unique_ptr<HistoryStep> MakeCompositeStep(std::string name,
                                               std::vector<std::unique_ptr<HistoryStep>> steps) {
    return std::make_unique<CompositeStep>(std::move(name), std::move(steps));
}

EntityChange::EntityChange(CdocMain& document_, Entity& entity_)
    : document(document_), entity(&entity_), before(CopyEntityState(entity_)) {}

// Defined where Entity.h is included, because destroying before needs the complete type.
EntityChange::~EntityChange() = default;

bool EntityChange::Commit(const std::string& name) {
    if (document.PositionOf(entity) < 0 || !before || SameEntityState(*entity, *before)) {
        return false;
    }
    document.Keep(std::make_unique<EntityStateStep>(name, *entity, std::move(before)));
    return true;
}
