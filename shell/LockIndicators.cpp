#include "LockIndicators.h"

#include "FrameworkCommands.h"

#include <QGuiApplication>

// Xlib's macros (None, Bool, Status, CursorShape ...) stay in this file.
#include <X11/XKBlib.h>

namespace LockIndicators {

namespace {

std::optional<bool> Named(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0) {
        return std::nullopt;
    }
    int index = 0;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr)) {
        return std::nullopt;
    }
    return on != False;
}

} // namespace

LockStates Read() {
    LockStates states;
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) {
        return states;
    }
    states.caps = Named(display, "Caps Lock");
    states.num = Named(display, "Num Lock");
    states.scroll = Named(display, "Scroll Lock");
    return states;
}

QString PaneText(int paneId, const LockStates& states) {
    switch (paneId) {
    case IndicatorCaps:
        return states.caps.value_or(false) ? QStringLiteral("CAP") : QString();
    case IndicatorNum:
        return states.num.value_or(false) ? QStringLiteral("NUM") : QString();
    case IndicatorScroll:
        return states.scroll.value_or(false) ? QStringLiteral("SCRL") : QString();
    default:
        return {};
    }
}

} // namespace LockIndicators
