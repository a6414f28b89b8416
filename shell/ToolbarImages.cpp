/*
 * Cuts one wide picture per toolbar into button images, taking the button size and count from
 * Toolbars().
 */
#include "ToolbarImages.h"

#include "ResourceTables.h"

#include "images/main.xpm"
#include "images/marvane.xpm"
#include "images/order.xpm"
#include "images/tools.xpm"
#include "images/view.xpm"

QList<QPixmap> ToolbarButtonImages(int resource) {
    const char* const* strip = nullptr;
    switch (resource) {
    case 128:
        strip = main_toolbar;
        break;
    case 130:
        strip = tools_toolbar;
        break;
    case 132:
        strip = view_toolbar;
        break;
    case 134:
        strip = order_toolbar;
        break;
    default:
        // Leaves before a pixmap is built from the null strip.
        return {};
    }
    QList<QPixmap> images;
    const QPixmap all(strip);
    for (const Toolbar& toolbar : Toolbars()) {
        if (toolbar.resource != resource) {
            continue;
        }
        // Gaps take no room in the strip: "Main" has 14 entries, 3 of them gaps, so 11 images.
        const int count = static_cast<int>(ButtonCommands(toolbar).size());
        for (int i = 0; i < count; ++i) {
            // With a width of 16, the third button (i = 2) starts at x = 32.
            images.append(all.copy(i * toolbar.buttonWidth, 0, toolbar.buttonWidth, toolbar.buttonHeight));
        }
    }
    return images;
}

QPixmap ProgramIconPixmap() {
    return QPixmap(marvane_icon);
}

QIcon ProgramIcon() {
    return QIcon(ProgramIconPixmap());
}
