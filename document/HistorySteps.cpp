/*
 * Turns finished edits of a level into steps that can be undone and redone. EntityChange copies an
 * entity's state before an edit and compares it afterwards; a difference becomes a step that swaps
 * the two states. Insertions and removals share one step type, which passes the entity itself
 * between step and document, while moves and flips repeat the document's own operations. Steps for
 * single entities find them by list position, not by address, so they hold good only when applied
 * in strict history order.
 */
#include "HistorySteps.h"

#include "CdocMain.h"
#include "Entity.h"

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

// The state of one entity, kept at its position: undoing and redoing both swap it with the
// level's entity there.
class EntityStateStep : public HistoryStep {
public:
    EntityStateStep(std::string name, int position_, std::unique_ptr<Entity> state_)
        : HistoryStep(std::move(name)), position(position_), state(std::move(state_)),
          bytes(sizeof(*this) + EntityStateBytes(*state)) {}

    void Undo(CdocMain& document) override { Swap(document); }
    void Redo(CdocMain& document) override { Swap(document); }
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain& document, bool) const override { return document.GetEntityAt(position); }

private:
    void Swap(CdocMain& document) {
        if (Entity* entity = document.GetEntityAt(position)) {
            document.SwapEntityState(*entity, state);
        }
    }

    int position;
    std::unique_ptr<Entity> state;
    // Declared after state because the constructor computes it from that member, the parameter
    // being moved from by then. It stays fixed across swaps, since LevelHistory must subtract on
    // dropping the step what it added on Push.
    std::size_t bytes;
};

// An entity put into the level at position (inserted) or taken from there; the step holds the
// entity itself while it is out of the level, so that it comes back as the very same object.
class ListStep : public HistoryStep {
public:
    // The size comes in separately because held is null for an insertion.
    ListStep(std::string name, int position_, bool inserted_, std::unique_ptr<Entity> held_,
             std::size_t entityBytes)
        : HistoryStep(std::move(name)), position(position_), inserted(inserted_), held(std::move(held_)),
          bytes(sizeof(*this) + entityBytes) {}

    void Undo(CdocMain& document) override { inserted ? Take(document) : Put(document); }
    void Redo(CdocMain& document) override { inserted ? Put(document) : Take(document); }
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain& document, bool undone) const override {
        // The entity is in the level after redoing an insertion (undone false, inserted true) or
        // undoing a removal (true, false). In the two equal cases the step holds it, and whatever
        // stands at position is another entity.
        return undone != inserted ? document.GetEntityAt(position) : nullptr;
    }

private:
    void Take(CdocMain& document) { held = document.TakeEntity(position); }
    void Put(CdocMain& document) {
        if (held) {
            document.InsertEntity(position, std::move(held));
        }
    }

    int position;
    bool inserted;
    std::unique_ptr<Entity> held;
    std::size_t bytes;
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

// Undo needs the pivots that the latest mirroring returned, so Redo stores the new list over the
// old one. A flip concerns the whole level, hence no affected entity.
class FlipStep : public HistoryStep {
public:
    FlipStep(std::string name, bool horizontal_, std::vector<KeptPivot> pivots_)
        : HistoryStep(std::move(name)), horizontal(horizontal_), pivots(std::move(pivots_)),
          bytes(sizeof(*this) + pivots.capacity() * sizeof(KeptPivot)) {}

    void Undo(CdocMain& document) override { document.UnmirrorAll(horizontal, pivots); }
    // Mirroring the same level again keeps the same pivots, so the size stays what it was.
    void Redo(CdocMain& document) override { pivots = document.MirrorAll(horizontal); }
    std::size_t Bytes() const override { return bytes; }
    Entity* Affected(const CdocMain&, bool) const override { return nullptr; }

private:
    bool horizontal;
    std::vector<KeptPivot> pivots;
    std::size_t bytes;
};

} // namespace

std::unique_ptr<Entity> CopyEntityState(const Entity& entity) {
    // Starting from the same class matters: SameEntityState compares class descriptors by address,
    // and CopyFrom does not carry the kind over.
    std::unique_ptr<Entity> copy = entity.CreateSame();
    copy->CopyFrom(entity);
    // A copy without binding must not keep one its kind starts with.
    if (entity.GetTexture() == nullptr && copy->GetTexture() != nullptr) {
        copy->SetTexture(nullptr);
    }
    return copy;
}

// The pick index and the revision are left out, so a different list position or a mere touch does
// not count as a change. The point counts must be found equal before the memcmp below, which reads
// a's count of points from both.
bool SameEntityState(const Entity& a, const Entity& b) {
    if (&a.GetClass() != &b.GetClass() || a.GetName() != b.GetName() || a.GetNumber() != b.GetNumber() ||
        !SameBits(a.GetColour(), b.GetColour()) || !SameBits(a.GetPivot(), b.GetPivot()) ||
        !SameBits(a.GetWidth(), b.GetWidth()) || a.Points().size() != b.Points().size()) {
        return false;
    }
    // The data pointer of an empty vector may be null, which memcmp must not be given even for
    // zero bytes.
    if (!a.Points().empty() &&
        std::memcmp(a.Points().data(), b.Points().data(), a.Points().size() * sizeof(Vector3)) != 0) {
        return false;
    }
    const TextureBinding* ta = a.GetTexture();
    const TextureBinding* tb = b.GetTexture();
    if (ta == nullptr || tb == nullptr) {
        // With at least one side null, this is true just when both entities have no binding.
        return ta == tb;
    }
    return ta->enabled == tb->enabled && SameBits(ta->scale, tb->scale) && ta->texture == tb->texture &&
           ta->missingWord == tb->missingWord;
}

std::size_t EntityStateBytes(const Entity& entity) {
    // The object itself (the largest kind is a little larger than its base), its points, its name
    // when it does not fit in place, and its binding.
    std::size_t bytes = sizeof(Entity) + 32 + entity.Points().capacity() * sizeof(Vector3);
    const std::string name = entity.GetName();
    // Shorter names are taken to lie inside the string object, which sizeof(Entity) covers. A name
    // of 20 characters adds at least 21 bytes, terminator included.
    if (name.size() >= 16) {
        bytes += name.capacity() + 1;
    }
    if (const TextureBinding* binding = entity.GetTexture()) {
        bytes += sizeof(TextureBinding) +
                 (binding->missingWord.size() >= 16 ? binding->missingWord.capacity() : 0);
    }
    return bytes;
}

std::unique_ptr<HistoryStep> MakeInsertionStep(std::string name, const CdocMain& document, int position) {
    const Entity* entity = document.GetEntityAt(position);
    // The step starts out holding nothing, as the entity is in the level, but is charged for it
    // now because Undo will make the step its owner.
    return std::make_unique<ListStep>(std::move(name), position, true, nullptr,
                                      entity ? EntityStateBytes(*entity) : 0);
}

std::unique_ptr<HistoryStep> MakeRemovalStep(std::string name, int position,
                                             std::unique_ptr<Entity> removed) {
    // A null entity is accepted: the step then counts only its own size, and its Undo puts nothing
    // back.
    const std::size_t bytes = removed ? EntityStateBytes(*removed) : 0;
    return std::make_unique<ListStep>(std::move(name), position, false, std::move(removed), bytes);
}

std::unique_ptr<HistoryStep> MakeMoveStep(std::string name, int from, int to) {
    return std::make_unique<MoveStep>(std::move(name), from, to);
}

std::unique_ptr<HistoryStep> MakeFlipStep(std::string name, bool horizontal, std::vector<KeptPivot> pivots) {
    return std::make_unique<FlipStep>(std::move(name), horizontal, std::move(pivots));
}

EntityChange::EntityChange(CdocMain& document_, const Entity& entity_)
    : document(document_), entity(&entity_), before(CopyEntityState(entity_)) {}

// Defined where Entity.h is included, because destroying before needs the complete type.
EntityChange::~EntityChange() = default;

bool EntityChange::Commit(const std::string& name) {
    const int position = document.PositionOf(entity);
    // The position is looked up now, not at construction, so the step refers to where the entity
    // stands after the change. A successful Commit gives before away; the null test makes a second
    // call return false instead of dereferencing it.
    if (position < 0 || !before || SameEntityState(*entity, *before)) {
        return false;
    }
    document.AddStep(std::make_unique<EntityStateStep>(name, position, std::move(before)));
    return true;
}
