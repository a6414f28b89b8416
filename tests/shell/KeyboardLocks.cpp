/*
 * Changes the locked modifier state through Xkb, on the display connection Qt already holds.
 */
#include "KeyboardLocks.h"

#include <QGuiApplication>

// Xlib's macros stay in this file.
#include <X11/XKBlib.h>

bool SetCapsLock(bool on) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return false;
    }
    const bool done = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0) != False;
    // Xlib may still buffer the request; the sync waits until the server has handled it.
    XSync(display, False);
    return done;
}
