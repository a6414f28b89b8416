#include "KeyClaim.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

KeyClaim::KeyClaim(std::initializer_list<int> keys_, QObject* parent) : QObject(parent), keys(keys_) {}

void KeyClaim::Watch(QObject* control) {
    control->installEventFilter(this);
}

bool KeyClaim::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Accepted but passed on, so that the control can still act on the override itself.
        if (std::find(keys.begin(), keys.end(), key->key()) != keys.end()) {
            event->accept();
        }
    }
    return QObject::eventFilter(watched, event);
}
