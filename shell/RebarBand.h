#pragma once

#include <Qt>

class QMainWindow;
class QString;
class QToolBar;

// A band of one of the window's horizontal rebars: a toolbar docked at the top or the bottom whose
// caption shows beside its gripper, before the band's buttons or controls.
QToolBar* AddRebarBand(QMainWindow& window, const QString& caption, Qt::ToolBarArea area);
