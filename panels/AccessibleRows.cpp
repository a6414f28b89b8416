/*
 * Presents a widget that paints its own rows to assistive tools as a container of row items. Qt
 * asks RowsFactory for a widget's interface; a widget that implements AccessibleRows gets a
 * RowsWidgetAccessible, which makes a RowAccessible when a row is first asked for. The row objects
 * keep no names or rectangles: they put such questions to the widget through AccessibleRows, so
 * the answers follow its present contents.
 */
#include "AccessibleRows.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <unordered_map>

namespace {

// One row, with the press action. It names no object of its own, so the widget's interface owns it.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(QWidget* widget_, AccessibleRows& rows_, int row_)
        : widget(widget_), rows(rows_), row(row_) {}

    // Qt finds the press action through this cast; without it the row would be listed but offer no
    // action.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            rows.AccessibleRowPress(row);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // A row object outlives a shrinking list: with five rows left, the object for row 7 turns
    // invalid, and it is valid again once the list has eight. The widget pointer is tested first,
    // so a cleared one stops the test before rows is used.
    bool isValid() const override { return widget != nullptr && row < rows.AccessibleRowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return widget != nullptr ? widget->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        if (t == QAccessible::Name) {
            return rows.AccessibleRowName(row);
        }
        return t == QAccessible::Description ? rows.AccessibleRowDescription(row) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? rows.AccessibleRowRect(row) : QRect(); }
    QAccessible::Role role() const override { return rows.AccessibleRowRole(); }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        if (!isValid()) {
            state.invisible = true;
            return state;
        }
        state.selected = rows.AccessibleRowSelected(row);
        // Both rectangles are in screen coordinates. A widget at y 200 with height 40 covers 200
        // to 239, so a row starting at 240 is offscreen, though not invisible.
        const QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        state.invisible = !widget->isVisible();
        state.offscreen = !shown.intersects(rect());
        return state;
    }

private:
    // Clears itself when the widget is destroyed, which a tool still holding this row can then
    // notice through isValid.
    QPointer<QWidget> widget;
    AccessibleRows& rows;
    const int row;
};

// The interface of the widget itself. It adds rows as children to what QAccessibleWidget already
// reports, and owns the interfaces it has made for them.
class RowsWidgetAccessible : public QAccessibleWidget {
public:
    RowsWidgetAccessible(QWidget* widget, AccessibleRows& rows_)
        : QAccessibleWidget(widget, rows_.AccessibleRole()), rows(rows_) {}

    ~RowsWidgetAccessible() override {
        // Qt drops an interface together with its QObject, but a row has none, so each registered
        // row has to be deleted here by its id.
        for (const auto& [row, id] : made) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return rows.AccessibleRowCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= rows.AccessibleRowCount()) {
            return nullptr;
        }
        // Made when first asked for: a level can have many more rows than anyone looks at.
        const auto found = made.find(index);
        if (found != made.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        auto* row = new RowAccessible(widget(), rows, index);
        // Registering gives the row an id and puts it in Qt's cache; the map keeps the id, so
        // asking for the same index again returns the same object.
        made.emplace(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    // Searches only rows already made, which is enough because a child can only have come from
    // child().
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [row, id] : made) {
            if (QAccessible::accessibleInterface(id) == child) {
                return row;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int row = rows.AccessibleRowAt(QPoint(x, y));
        return row >= 0 ? child(row) : nullptr;
    }

private:
    AccessibleRows& rows;
    // Row index to interface id. Mutable because child() is const in Qt's interface yet fills the
    // map on demand.
    mutable std::unordered_map<int, QAccessible::Id> made;
};

QAccessibleInterface* RowsFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // A cast across the class hierarchy, since AccessibleRows is not a QObject. Null from here
    // lets Qt go on to its other factories.
    auto* rows = dynamic_cast<AccessibleRows*>(object);
    return widget != nullptr && rows != nullptr ? new RowsWidgetAccessible(widget, *rows) : nullptr;
}

} // namespace

void InstallRowsAccessibility() {
    // The static's initialiser runs once, so the factory is installed a single time however many
    // widgets call this.
    static const bool installed = [] {
        QAccessible::installFactory(RowsFactory);
        return true;
    }();
    (void)installed;
}
