#include "ToolRegistry.h"

#include "EditCurve.h"
#include "Magnitude.h"
#include "Reshape.h"
#include "Rotate.h"
#include "Scale.h"
#include "ScaleTexture.h"
#include "Translate.h"
#include "TranslatePivot.h"

namespace {
template <class T> std::unique_ptr<Tool> Make() {
    return std::make_unique<T>();
}
} // namespace

const ToolRegistry::ToolTableRow ToolRegistry::ToolTable[] = {
    {Make<Translate>, CommandTranslate},
    {Make<Rotate>, CommandRotate},
    {Make<Scale>, CommandScale},
    {Make<Magnitude>, CommandChangeWidth},
    {Make<ScaleTexture>, CommandTextureScale},
    {Make<TranslatePivot>, CommandMovePivot},
    {Make<Reshape>, CommandReshape},
    {Make<EditCurve>, CommandEditCurve},
    {nullptr, 0},
};

std::unique_ptr<ToolRegistry> ToolRegistry::Build() {
    // The constructor is private, so make_unique could not reach it.
    std::unique_ptr<ToolRegistry> registry(new ToolRegistry);
    for (const ToolTableRow* row = ToolTable; row->factory; ++row) {
        registry->prototypes.push_back(row->factory());
        registry->cursors.push_back(registry->prototypes.back()->GetCursor());
    }
    return registry;
}

int ToolRegistry::IndexOf(int commandId) const {
    // The loop stops before comparing the last row's id, so id 0 does not match that row.
    for (int i = 0; ToolTable[i].factory; ++i) {
        if (ToolTable[i].commandId == commandId) {
            return i;
        }
    }
    return -1;
}

std::unique_ptr<Tool> ToolRegistry::CreateTool(int commandId) const {
    const int index = IndexOf(commandId);
    return index < 0 ? nullptr : ToolTable[index].factory();
}

std::optional<CursorShape> ToolRegistry::GetToolCursor(int commandId) const {
    // After Clear the table still knows the id, but there is no cursor left to give.
    const int index = IndexOf(commandId);
    if (index < 0 || index >= static_cast<int>(cursors.size())) {
        return std::nullopt;
    }
    return cursors[index];
}

bool ToolRegistry::CanUseTool(int commandId, const Entity* entity, ClientPoint point, const Vector3& position,
                              double zoom) const {
    if (!entity || commandId == 0) {
        return false;
    }
    const int index = IndexOf(commandId);
    // The size check covers a cleared registry, whose table still yields an index.
    if (index < 0 || index >= static_cast<int>(prototypes.size())) {
        return false;
    }
    return prototypes[index]->CanUseOn(*entity, point, position, zoom);
}

void ToolRegistry::Clear() {
    cursors.clear();
    prototypes.clear();
}
