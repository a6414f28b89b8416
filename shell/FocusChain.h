#pragma once

class QWidget;

// The main window's Tab chain runs through every level window; these tell its stops apart.

// A widget of top's window that Tab may give the focus to.
bool IsTabStop(const QWidget* widget, const QWidget* top);
// Whether the widget lies in a level window (an MDI child) below top.
bool InLevelWindow(const QWidget* widget, const QWidget* top);
