#include "SelectionSteps.h"

#include "CdocMain.h"
#include "Entity.h"
#include "HistorySteps.h"

namespace {

bool IsListed(const CdocMain& document, const Entity& entity) {
    return document.PositionOf(&entity) >= 0;
}

// The listed entities of a step, for the selection after an undo or redo.
template <typename Range, typename EntityOf>
void ListedEntities(const CdocMain& document, const Range& range, EntityOf entityOf,
                    std::vector<Entity*>& out) {
    for (const auto& item : range) {
        Entity* entity = entityOf(item);
        if (IsListed(document, *entity)) {
            out.push_back(entity);
        }
    }
}

class MotionStep : public HistoryStep {
public:
    MotionStep(std::string name, PlacesBefore before_, EntityMotion motion_)
        : HistoryStep(std::move(name)), before(std::move(before_)), motion(motion_) {}

    void Undo(CdocMain& document) override {
        before.Restore([&](const Entity& entity) { return IsListed(document, entity); });
        Tell(document);
    }
    void Redo(CdocMain& document) override {
        before.Move(motion, [&](const Entity& entity) { return IsListed(document, entity); });
        Tell(document);
    }
    std::size_t Bytes() const override { return sizeof(*this) + before.Bytes(); }
    Entity* Affected(const CdocMain& document, bool) const override {
        const auto& entities = before.Entities();
        return entities.empty() || !IsListed(document, *entities.front()) ? nullptr : entities.front();
    }
    void AffectedEntities(const CdocMain& document, bool, std::vector<Entity*>& out) const override {
        ListedEntities(
            document, before.Entities(), [](Entity* e) { return e; }, out);
    }

private:
    void Tell(CdocMain& document) const {
        for (Entity* entity : before.Entities()) {
            document.EntityChanged(*entity);
        }
    }

    PlacesBefore before;
    EntityMotion motion;
};

void SetNumber(Entity& entity, EntityNumber number, double value) {
    if (number == EntityNumber::Width) {
        entity.SetWidth(value);
    } else if (TextureBinding* binding = entity.ChangeTexture()) {
        binding->scale = value;
    }
}

class NumberStep : public HistoryStep {
public:
    NumberStep(std::string name, EntityNumber number_, std::vector<NumberChange> changes_)
        : HistoryStep(std::move(name)), number(number_), changes(std::move(changes_)) {}

    void Undo(CdocMain& document) override { Set(document, false); }
    void Redo(CdocMain& document) override { Set(document, true); }
    std::size_t Bytes() const override { return sizeof(*this) + changes.capacity() * sizeof(NumberChange); }
    Entity* Affected(const CdocMain& document, bool) const override {
        return changes.empty() || !IsListed(document, *changes.front().entity) ? nullptr
                                                                               : changes.front().entity;
    }
    void AffectedEntities(const CdocMain& document, bool, std::vector<Entity*>& out) const override {
        ListedEntities(
            document, changes, [](const NumberChange& c) { return c.entity; }, out);
    }

private:
    void Set(CdocMain& document, bool after) {
        for (const NumberChange& change : changes) {
            if (IsListed(document, *change.entity)) {
                SetNumber(*change.entity, number, after ? change.after : change.before);
                document.EntityChanged(*change.entity);
            }
        }
    }

    EntityNumber number;
    std::vector<NumberChange> changes;
};

} // namespace

std::string GroupStepName(const std::string& action, std::size_t count) {
    return action + " " + std::to_string(count) + " entities";
}

std::unique_ptr<HistoryStep> MakeMotionStep(std::string name, PlacesBefore before, EntityMotion motion) {
    return std::make_unique<MotionStep>(std::move(name), std::move(before), motion);
}

std::unique_ptr<HistoryStep> MakeNumberStep(std::string name, EntityNumber number,
                                            std::vector<NumberChange> changes) {
    return std::make_unique<NumberStep>(std::move(name), number, std::move(changes));
}

double NumberOf(const Entity& entity, EntityNumber number) {
    if (number == EntityNumber::Width) {
        return entity.GetWidth();
    }
    const TextureBinding* binding = entity.GetTexture();
    return binding != nullptr ? binding->scale : 0.0;
}

std::vector<Entity*> PutOnTop(CdocMain& document, std::vector<std::unique_ptr<Entity>> copies,
                              const std::string& action) {
    std::vector<Entity*> put;
    const int count = static_cast<int>(copies.size());
    if (count == 0) {
        return put;
    }
    // Each copy gets the first free name and number with the copies before it in the level, so
    // they go in one by one to be named, then come out again to go in as one step.
    for (int i = 0; i < count; ++i) {
        document.AssignNameAndNumber(*copies[static_cast<std::size_t>(i)]);
        document.InsertEntity(i, std::move(copies[static_cast<std::size_t>(i)]));
    }
    for (int i = count - 1; i >= 0; --i) {
        copies[static_cast<std::size_t>(i)] = document.TakeEntity(i);
    }
    std::vector<std::unique_ptr<HistoryStep>> insertions;
    for (int i = 0; i < count; ++i) {
        put.push_back(copies[static_cast<std::size_t>(i)].get());
        insertions.push_back(MakeInsertionStep(StepName(action, *put.back()), i,
                                               std::move(copies[static_cast<std::size_t>(i)])));
    }
    if (count == 1) {
        document.Apply(std::move(insertions.front()));
    } else {
        const std::string name = GroupStepName(action, insertions.size());
        document.Apply(MakeCompositeStep(name, std::move(insertions)));
    }
    return put;
}
