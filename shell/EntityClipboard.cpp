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
    std::vector<std::unique_ptr<Entity>> copies;
    copies.reserve(entities.size());
    for (const auto& entity : entities) {
        copies.push_back(CopyEntityState(*entity));
    }
    const std::vector<Entity*> pasted = PutOnTop(*document, std::move(copies), "Paste");
    document->GetController()->SelectEntities(pasted, pasted.back(), false);
    document->RefreshAll();
}
