#pragma once

class QWidget;

// Sends a press and a release of the key with this X keysym to the window through the X server, so
// that Qt reads it as it reads a key of the keyboard, native codes included. False when the program
// does not run on xcb.
bool PressXKey(const QWidget& window, unsigned long keysym);
