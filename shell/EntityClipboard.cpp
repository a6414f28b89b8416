#include "EntityClipboard.h"

#include "CdocMain.h"
#include "Entity.h"
#include "HistorySteps.h"

EntityClipboard::EntityClipboard() = default;
EntityClipboard::~EntityClipboard() = default;

void EntityClipboard::Copy(CdocMain* document) {
    if (document == nullptr || document->GetController() == nullptr) {
        return;
    }
    const Entity* current = document->GetController()->GetCurrentEntity();
    if (current == nullptr) {
        return;
    }
    entity.reset();
    entity = CopyEntityState(*current);
}

void EntityClipboard::Cut(CdocMain* document) {
    if (document == nullptr) {
        return;
    }
    Copy(document);
    document->DeleteSelected("Cut");
}

void EntityClipboard::Paste(CdocMain* document) {
    if (document == nullptr || !entity || document->GetController() == nullptr) {
        return;
    }
    document->AssignNameAndNumber(*entity);
    Entity* pasted = entity.get();
    document->Apply(MakeInsertionStep(StepName("Paste", *pasted), 0, std::move(entity)));
    document->GetController()->SelectEntity(pasted);
    document->RefreshAll();
    Copy(document);
}
