#pragma once

#include <QIcon>
#include <QPixmap>

// The button images of a toolbar (resource 128, 130, 132 or 134), one per button in the toolbar's
// order without its gaps; empty for any other resource.
QList<QPixmap> ToolbarButtonImages(int resource);
// Icon 128, the program's icon.
QIcon ProgramIcon();
QPixmap ProgramIconPixmap();
