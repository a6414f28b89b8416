#pragma once

#include "DocumentShell.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// A shell that records what the document and its controller ask of it, in order.
class RecordingShell : public DocumentShell {
public:
    void RefreshHierarchy() override { calls.push_back("hierarchy"); }
    void RefreshColourTextureBar() override { calls.push_back("bar"); }
    void UpdateAllViews(CdocMain& document) override {
        lastUpdated = &document;
        calls.push_back("views");
    }
    void SetMessageText(const std::string& text) override {
        message = text;
        calls.push_back("message:" + text);
        if (onMessage) {
            onMessage();
        }
    }
    void ResetEntityList(bool hoverOnly) override {
        calls.push_back(hoverOnly ? "reset-list:hover" : "reset-list:selection");
    }
    void RefreshCommandStates() override { calls.push_back("commands"); }
    void ModifiedFlagChanged(CdocMain&) override { calls.push_back("modified-changed"); }

    int Count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    bool Has(const std::string& call) const { return Count(call) > 0; }
    void Clear() { calls.clear(); }

    std::vector<std::string> calls;
    std::string message;
    // Runs as each message is set: the real shell repaints the views there and then.
    std::function<void()> onMessage;
    CdocMain* lastUpdated = nullptr;
};
