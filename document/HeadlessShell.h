#pragma once

#include "DocumentShell.h"

// A shell with no windows, for running documents in command-line tools and benchmarks.
class HeadlessShell : public DocumentShell {
public:
    void RefreshHierarchy() override {}
    void RefreshColourTextureBar() override {}
    void UpdateAllViews(CdocMain&) override {}
    void SetMessageText(const std::string&) override {}
    void ResetEntityList(bool) override {}
    void RefreshCommandStates() override {}
    void ModifiedFlagChanged(CdocMain&) override {}
};
