#pragma once

#include <QObject>

#include <initializer_list>
#include <vector>

// Keeps the window's shortcuts from taking keys that a control handles itself: for the watched
// controls, a ShortcutOverride for one of the claimed keys is accepted, so the key press reaches
// the control (and its parents) instead of triggering, say, the level view's Enter command.
class KeyClaim : public QObject {
    Q_OBJECT
public:
    KeyClaim(std::initializer_list<int> keys, QObject* parent);

    void Watch(QObject* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<int> keys;
};
