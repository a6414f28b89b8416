/*
 * Builds one XKeyEvent on the application's own X connection and sends it twice, as press and then
 * as release, to the native window that holds the given widget.
 */
#include "XKeyPress.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib's macros stay in this file.
#include <X11/Xlib.h>

bool PressXKey(const QWidget& window, unsigned long keysym, unsigned int state) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return false;
    }
    XKeyEvent key{};
    key.display = display;
    key.window = window.window()->winId();
    key.root = DefaultRootWindow(display);
    key.subwindow = None;
    key.time = CurrentTime;
    key.same_screen = True;
    key.state = state;
    key.keycode = XKeysymToKeycode(display, keysym);
    // Keycode 0 means that the keyboard has no key for this keysym; sent then starts false and the
    // && skips both XSendEvent calls.
    bool sent = key.keycode != 0;
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        sent = sent && XSendEvent(display, key.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                                  reinterpret_cast<XEvent*>(&key)) != 0;
    }
    XFlush(display);
    return sent;
}
