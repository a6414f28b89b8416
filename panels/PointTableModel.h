#pragma once

#include <QAbstractTableModel>

#include <map>
#include <utility>

class Entity;

// The control points of one entity as a table: the point's number (with a road's "joint 2" or
// "handle"), x and y, the coordinates editable. Only the rows on screen are ever asked for, so an
// entity of 10,000 points costs no more to show than one of ten.
class PointTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows entity's points (none: an empty table). The same entity with the same number of points
    // keeps the rows and only repaints them, so that a live change does not flicker.
    void Show(const Entity* entity);
    // A refused entry of a cell: shown red with the reason as its tooltip until the cell is shown
    // again.
    void ShowError(int row, int column, const QString& reason);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Asks for the change through PointEdited; the cell shows the entity's value again afterwards.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    static constexpr int kXColumn = 1;
    static constexpr int kYColumn = 2;

signals:
    void PointEdited(int point, int column, const QString& text);

private:
    const Entity* entity = nullptr;
    int rows = 0;
    std::map<std::pair<int, int>, QString> errors;
};
