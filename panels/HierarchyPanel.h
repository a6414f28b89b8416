#pragma once

#include <QWidget>

class CtreeLevelHierarchy;
class QLineEdit;

// The hierarchy's panel window: the filter box above the tree. The box is the tree's sibling, not
// its child, so that assistive tools find it beside the tree's rows with its name and text.
class HierarchyPanel : public QWidget {
    Q_OBJECT
public:
    explicit HierarchyPanel(QWidget* parent = nullptr);

    CtreeLevelHierarchy* Tree() const { return tree; }
    QLineEdit* FilterBox() const { return filterBox; }

private:
    QLineEdit* filterBox;
    CtreeLevelHierarchy* tree;
};
