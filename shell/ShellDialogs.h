#pragma once

#include "DocumentFramework.h"

#include <optional>
#include <string>

class QWidget;

// The framework's message boxes and file dialogs, titled "Marvane". The file dialogs are Qt's own,
// the same on every desktop, filtered to "Marvane Levels (*.kv)".
namespace ShellDialogs {

// Save, Don't Save and Cancel; Escape and the close box mean Cancel.
SaveAnswer AskSaveChanges(QWidget* parent, const std::string& text);
// Save Anyway, Save As..., Reload (lose my changes) and Cancel, Cancel being the default; Escape and
// the close box mean Cancel.
DiskAnswer AskDiskChanged(QWidget* parent, const std::string& text);
// Yes and No, No being the default.
bool Confirm(QWidget* parent, const std::string& text);
void ShowMessage(QWidget* parent, const std::string& text);
// The Open dialog; nothing when cancelled.
std::optional<std::string> AskOpenPath(QWidget* parent);
// The Save As dialog starting at suggested; ".kv" is added to a name without it.
std::optional<std::string> AskSavePath(QWidget* parent, const std::string& suggested);

} // namespace ShellDialogs
