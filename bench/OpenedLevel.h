#pragma once

#include "CdocMain.h"
#include "EditController.h"
#include "EditorServices.h"
#include "HeadlessShell.h"
#include "LevelGenerator.h"
#include "ToolView.h"

#include <filesystem>
#include <memory>
#include <string>

// A tool view that shows nothing, for driving tools without a window.
class NoView : public ToolView {
public:
    void Invalidate() override {}
    ScreenPoint ClientToScreen(ClientPoint p) override { return {p.x, p.y}; }
    void SetPointerPos(ScreenPoint) override {}
    void SetCursor(CursorShape) override {}
};

// The benchmarks' generated level, opened in a headless editor.
struct OpenedLevel {
    EditorServices services;
    HeadlessShell shell;
    std::unique_ptr<CdocMain> document;
    NoView view;

    OpenedLevel() {
        const std::string path = (std::filesystem::temp_directory_path() / "marvane-bench-level.kv").string();
        GenerateLevel(path, BenchLevelSize());
        document = services.NewDocument(shell);
        document->OnOpenDocument(path);
    }
    EditController& Controller() const { return *EditController::Of(*document); }
};
