#pragma once

#include <string>

class CdocMain;

// Everything a document and its controller ask of the application shell.
class DocumentShell {
public:
    virtual ~DocumentShell() = default;

    // The hierarchy panel shows the active document again.
    virtual void RefreshHierarchy() = 0;
    // The colour and texture bar shows the active document's current entity again.
    virtual void RefreshColourTextureBar() = 0;
    // Every view of document redraws.
    virtual void UpdateAllViews(CdocMain& document) = 0;
    // The status bar's message pane.
    virtual void SetMessageText(const std::string& text) = 0;
    // With hoverOnly the entity list drops its hover highlight, otherwise its selection and its
    // continuous highlight.
    virtual void ResetEntityList(bool hoverOnly) = 0;
    // Enabled states and check marks of menus and toolbars are to be evaluated again.
    virtual void RefreshCommandStates() = 0;
    // document's modified flag has just changed.
    virtual void ModifiedFlagChanged(CdocMain& document) = 0;
    // document's history has a step more or fewer, or stands at another step.
    virtual void HistoryChanged(CdocMain& /*document*/) {}
};
