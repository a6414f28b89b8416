#pragma once

// Locks or unlocks Caps Lock on the X server the application runs on, as the key would, without
// sending a key event. False when the program does not run on xcb.
bool SetCapsLock(bool on);
