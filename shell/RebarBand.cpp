/*
 * Builds a toolbar owned by the window, adding the caption label first so that it precedes later
 * contents.
 */
#include "RebarBand.h"

#include <QLabel>
#include <QMainWindow>
#include <QToolBar>

QToolBar* AddRebarBand(QMainWindow& window, const QString& caption, Qt::ToolBarArea area) {
    auto* band = new QToolBar(caption, &window);
    // QMainWindow::saveState identifies toolbars by object name.
    band->setObjectName(caption);
    auto* label = new QLabel(caption, band);
    label->setObjectName(QStringLiteral("bandCaption"));
    label->setContentsMargins(2, 0, 4, 0);
    band->addWidget(label);
    window.addToolBar(area, band);
    return band;
}
