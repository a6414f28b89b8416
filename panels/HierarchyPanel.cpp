#include "HierarchyPanel.h"

#include "CtreeLevelHierarchy.h"

#include <QLineEdit>
#include <QVBoxLayout>

HierarchyPanel::HierarchyPanel(QWidget* parent)
    : QWidget(parent), filterBox(new QLineEdit(this)), tree(new CtreeLevelHierarchy(*filterBox, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(filterBox);
    layout->addWidget(tree, 1);
    // A click on the panel's edge leaves the keyboard where it was.
    setFocusPolicy(Qt::NoFocus);
}
