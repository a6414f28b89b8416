#include "XPointer.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <iterator>

// Xlib's macros stay in this file.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

Display* TestDisplay() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    return display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor) ? display
                                                                                              : nullptr;
}

} // namespace

bool PressXKeys(std::initializer_list<unsigned long> keysyms) {
    Display* display = TestDisplay();
    if (display == nullptr) {
        return false;
    }
    for (const unsigned long keysym : keysyms) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    }
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
    }
    // Xlib buffers requests, so without the flush the events could wait in this process until
    // something else writes the buffer out.
    XFlush(display);
    return true;
}

bool ClickXButton(const QWidget& widget, QPoint point, unsigned button,
                  std::initializer_list<unsigned long> keysyms) {
    Display* display = TestDisplay();
    if (display == nullptr) {
        return false;
    }
    const QPoint global = widget.mapToGlobal(point);
    // Screen -1 is the one the pointer is already on. The move comes first so that the click lands
    // on the point.
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    for (const unsigned long keysym : keysyms) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    }
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    // The keys go up only after the button, so modifiers still hold when its release arrives.
    for (const unsigned long keysym : keysyms) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    }
    XFlush(display);
    return true;
}

bool DragXButton(const QWidget& widget, QPoint from, QPoint to, unsigned button,
                 std::initializer_list<unsigned long> keysyms) {
    Display* display = TestDisplay();
    if (display == nullptr) {
        return false;
    }
    const QPoint start = widget.mapToGlobal(from);
    const QPoint end = widget.mapToGlobal(to);
    XTestFakeMotionEvent(display, -1, start.x(), start.y(), CurrentTime);
    for (const unsigned long keysym : keysyms) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    }
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XFlush(display);
    QTest::qWait(20);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint at = start + (end - start) * i / kSteps;
        XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
        XFlush(display);
        QTest::qWait(20);
    }
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    for (const unsigned long keysym : keysyms) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    }
    XFlush(display);
    return true;
}
