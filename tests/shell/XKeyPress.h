#pragma once

class QWidget;

// Sends a press and a release of the key with this X keysym to the window through the X server, so
// that Qt reads it as it reads a key of the keyboard, native codes included. False when the program
// does not run on xcb. The key comes with the modifier state given (X's masks below), which Qt
// reads from a sent key instead of the keyboard's own state.
bool PressXKey(const QWidget& window, unsigned long keysym, unsigned int state = 0);

inline constexpr unsigned int kXShiftMask = 1;
inline constexpr unsigned int kXLockMask = 2;
