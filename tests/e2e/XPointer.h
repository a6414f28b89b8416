#pragma once

#include <QPoint>

#include <initializer_list>

class QWidget;

// Real input through the X server's test extension, read by Qt as it reads the mouse and keyboard:
// the pointer moves to a point of the widget, the keys with these keysyms go down, the pointer
// button is clicked (4 and 5 turn the wheel away and back, 6 and 7 turn it left and right), the
// keys go up. False when the program does not run on xcb or the server lacks the extension.
bool ClickXButton(const QWidget& widget, QPoint point, unsigned button,
                  std::initializer_list<unsigned long> keysyms = {});
// A press at from, the pointer moved to to in steps (the events handled after each), and the release
// there, with the keys held throughout.
bool DragXButton(const QWidget& widget, QPoint from, QPoint to, unsigned button,
                 std::initializer_list<unsigned long> keysyms = {});
// The keys with these keysyms pressed in order and released in reverse order, as a user presses a
// shortcut, to whatever window has the keyboard.
bool PressXKeys(std::initializer_list<unsigned long> keysyms);
