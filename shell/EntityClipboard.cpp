#include "EntityClipboard.h"

#include "CdocMain.h"
#include "Entity.h"
#include "HistorySteps.h"
#include "SelectionSteps.h"

EntityClipboard::EntityClipboard() = default;
EntityClipboard::~EntityClipboard() = default;

void EntityClipboard::Copy(CdocMain* document) {
    if (document == nullptr || document->GetController() == nullptr) {
        return;
    }
    const std::vector<Entity*> selected = document->GetController()->SelectedEntities();
    const Entity* current = document->GetController()->GetCurrentEntity();
    if (current == nullptr) {
        return;
    }
    entities.clear();
    if (selected.empty()) {
        entities.push_back(CopyEntityState(*current));
        return;
    }
    entities.reserve(selected.size());
    for (const Entity* entity : selected) {
        entities.push_back(CopyEntityState(*entity));
    }
}

void EntityClipboard::Cut(CdocMain* document) {
    if (document == nullptr) {
        return;
    }
    Copy(document);
    document->DeleteSelected("Cut");
}

void EntityClipboard::Paste(CdocMain* document) {
    if (document == nullptr || entities.empty() || document->GetController() == nullptr) {
        return;
    }
    if (entities.size() == 1) {
        std::unique_ptr<Entity>& entity = entities.front();
        document->AssignNameAndNumber(*entity);
        Entity* pasted = entity.get();
        document->Apply(MakeInsertionStep(StepName("Paste", *pasted), 0, std::move(entity)));
        document->GetController()->SelectEntity(pasted);
        document->RefreshAll();
        entities.front() = CopyEntityState(*pasted);
        return;
    }
    // Each copy gets the first free name and number with the copies before it in the level, so
    // they go in one by one to be named, then come out again to go in as one step.
    const int count = static_cast<int>(entities.size());
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Entity> copy = CopyEntityState(*entities[static_cast<std::size_t>(i)]);
        document->AssignNameAndNumber(*copy);
        document->InsertEntity(i, std::move(copy));
    }
    std::vector<std::unique_ptr<Entity>> named(static_cast<std::size_t>(count));
    for (int i = count - 1; i >= 0; --i) {
        named[static_cast<std::size_t>(i)] = document->TakeEntity(i);
    }
    std::vector<Entity*> pasted;
    std::vector<std::unique_ptr<HistoryStep>> insertions;
    for (int i = 0; i < count; ++i) {
        pasted.push_back(named[static_cast<std::size_t>(i)].get());
        insertions.push_back(MakeInsertionStep("Paste", i, std::move(named[static_cast<std::size_t>(i)])));
    }
    const std::string name = GroupStepName("Paste", insertions.size());
    document->Apply(MakeCompositeStep(name, std::move(insertions)));
    document->GetController()->SelectEntities(pasted, pasted.back(), false);
    document->RefreshAll();
}
