#pragma once

#include <memory>

class QSettings;

// The editor's settings, $XDG_CONFIG_HOME/Zarnik/Marvane.conf; none when that path holds something
// other than a regular file (after following links). Qt opens the file to read it at once, and
// opening a named pipe there would wait for good: the editor then starts without its settings and
// leaves that path alone.
std::unique_ptr<QSettings> OpenSettings();
