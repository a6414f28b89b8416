#pragma once

#include "CommandIds.h"
#include "CursorShape.h"
#include "Tool.h"

#include <memory>
#include <optional>
#include <vector>

// The application's table of tools: command id to tool class, cursor and applicability test.
class ToolRegistry {
public:
    static std::unique_ptr<ToolRegistry> Build();

    // The table row of a command id, or -1.
    int IndexOf(int commandId) const;
    // A fresh tool for the caller to own; null for Select (140), 0 and any other id without a row.
    std::unique_ptr<Tool> CreateTool(int commandId) const;
    // Nothing when the id has no row, or once the registry is cleared.
    std::optional<CursorShape> GetToolCursor(int commandId) const;
    bool CanUseTool(int commandId, const Entity* entity, ClientPoint point, const Vector3& position,
                    double zoom) const;
    // Releases the cursors and the prototypes.
    void Clear();

private:
    struct ToolTableRow {
        std::unique_ptr<Tool> (*factory)();
        int commandId;
    };
    // Ended by a row without factory and with command id 0.
    static const ToolTableRow ToolTable[];

    ToolRegistry() = default;

    // Element i belongs to table row i; prototypes are never begun, they only answer CanUseOn.
    std::vector<std::unique_ptr<Tool>> prototypes;
    std::vector<CursorShape> cursors;
};
