#include "CdialogHelp.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const char* const kTutorial[] = {
    "The middle mouse button pans the scene.",
    "To add an entity, click its kind in the list on the left, then place control points with left "
    "clicks; clicking and dragging sets the next control point where the button is released.",
    "Enter or a right click finishes adding control points; clicking the kind again (it turns yellow) "
    "adds entities continuously; Escape or a click in the empty area of the list deselects the kind.",
    "Delete deletes an entity.",
    "While adding: Escape cancels the addition, Backspace deletes the last control point, Space places "
    "a new control point, Enter finishes the addition.",
    "A right click at any other time opens the popup menu.",
    "While using a tool: Escape cancels the tool, Backspace resets, Space applies the tool, Enter "
    "finishes using it.",
    "While scaling, Shift unlocks the aspect ratio; while reshaping, Shift keeps the pivot point (it is "
    "not recalculated).",
    "The width tool needs mouse movement from top to bottom, the texture scale tool from left to right.",
    "The status bar shows, from left to right: the current or tool state, the grid position, the entity "
    "under the mouse, the grid step.",
    "S toggles grid snapping.",
    "With View > Snap to Entities, placed and dragged points snap to road ends, control points and "
    "corners within 10 pixels, marked with a square and a label; Alt turns it off while held.",
    "The clipboard commands work across several open levels.",
    "Coordinates are ordinary Cartesian ones (y grows upwards); the Flip commands convert levels made for "
    "the other orientation.",
    "The arrow keys move the selected entity by one grid step, with Shift by ten grid steps, with Alt by "
    "one unit.",
    "Each tool has a letter, shown in the Tools menu: Select E, Translate T, Rotate R, Scale C, Move pivot "
    "point M, Change width W, Reshape H, Edit Curve B, Texture scale X.",
    "Edit Curve drags a road's joints with their handles and keeps smooth joints smooth (Alt breaks one); "
    "a double click on a road adds a joint, and a right click offers splitting, reversing and the joint's "
    "own commands.",
    "Ctrl+Z (or Alt+Backspace) undoes the last change, Ctrl+Y (or Ctrl+Shift+Z) redoes it. The History "
    "panel under the hierarchy lists the steps; a click on one goes back or forward to it.",
    "Ctrl + mouse wheel (or a touchpad pinch) zooms about the pointer; Ctrl++ and Ctrl+- zoom about the "
    "middle of the view, Ctrl+0 goes back to one level unit a pixel. The last status bar pane shows the "
    "zoom.",
    "The mouse wheel alone pans up and down, Shift + wheel left and right.",
    "Home fits the whole level into the view, F the selected entity.",
    "A click on an entity in the hierarchy selects it (the view moves to it when it lies outside), a "
    "double-click fits the view to it. Ctrl+F types into the box above the tree, which lists only the "
    "entities whose names contain the text; Escape lists all again.",
};

// The template is 412 by 401 dialog units of an 8-point font.
QSize TemplateSize(const QFontMetrics& metrics) {
    // A horizontal dialog unit is a quarter of the average character width, a vertical one an
    // eighth of the character height. With an average width of 6 and a height of 16 this gives 618
    // by 802 pixels.
    return QSize(qRound(412 * metrics.averageCharWidth() / 4.0), qRound(401 * metrics.height() / 8.0));
}

} // namespace

QString CdialogHelp::PageHtml() {
    // An ordered list numbers the points by itself, so a point can be added or moved without
    // renumbering.
    QString html = QStringLiteral("<html><body id=\"CdialogHelp\" style=\"background-color: white\">"
                                  "<p><b>A short tutorial</b></p><ol style=\"font-size: small\">");
    for (const char* point : kTutorial) {
        // The points are plain text: escaping keeps a <, > or & in one from being read as markup.
        html += QStringLiteral("<li>") + QString::fromUtf8(point).toHtmlEscaped() + QStringLiteral("</li>");
    }
    return html + QStringLiteral("</ol></body></html>");
}

CdialogHelp::CdialogHelp(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Help"));
    setModal(true);
    // Only the starting size; the layout below follows when the user resizes the window.
    resize(TemplateSize(QFontMetrics(font())));

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setFixedWidth(100);
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    page = new QTextBrowser(this);
    page->setOpenLinks(false);
    // Text and background are set together, so a dark desktop theme cannot put light text on the
    // white page.
    page->setStyleSheet(QStringLiteral("QTextBrowser { background: white; color: black; }"));
    page->setHtml(PageHtml());

    auto* top = new QHBoxLayout;
    // The stretch takes the free width and so pushes the button to the right.
    top->addStretch(1);
    top->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The stretch factor gives the page the spare height, while the button row keeps its own.
    layout->addWidget(page, 1);
}
