/*
 * Asks the X server for the state of named keyboard indicators and turns the answers into status
 * bar texts. The constructor stores the display and the name atoms, and Read queries the server
 * anew through them on each call. Without a display the atoms stay 0 and no X call is made.
 */
#include "LockIndicators.h"

#include "FrameworkCommands.h"

#include <QGuiApplication>

// Xlib's macros (None, Bool, Status, CursorShape ...) stay in this file.
#include <X11/XKBlib.h>

LockIndicators::LockIndicators() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    display = x11 ? x11->display() : nullptr;
    if (display == nullptr) {
        return;
    }
    // Only names the server knows already: an indicator it has never heard of is no indicator.
    capsName = XInternAtom(display, "Caps Lock", True);
    numName = XInternAtom(display, "Num Lock", True);
    scrollName = XInternAtom(display, "Scroll Lock", True);
}

std::optional<bool> LockIndicators::State(unsigned long name) const {
    // XInternAtom gives 0 (None) for a name the server does not know.
    if (display == nullptr || name == 0) {
        return std::nullopt;
    }
    int index = 0;
    Bool on = False;
    // Fails when the keyboard has no indicator of this name, which is reported as unknown and not
    // as off.
    if (!XkbGetNamedIndicator(display, name, &index, &on, nullptr, nullptr)) {
        return std::nullopt;
    }
    return on != False;
}

LockStates LockIndicators::Read() const {
    return {State(capsName), State(numName), State(scrollName)};
}

QString LockIndicators::PaneText(int paneId, const LockStates& states) {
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
