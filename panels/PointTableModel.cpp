#include "PointTableModel.h"

#include "Entity.h"
#include "NumberEntry.h"
#include "SelectionProperties.h"

#include <QBrush>
#include <QColor>

void PointTableModel::Show(const Entity* shown) {
    const int count = shown != nullptr ? shown->GetPointCount() : 0;
    if (shown == entity && count == rows) {
        errors.clear();
        if (rows > 0) {
            emit dataChanged(index(0, 0), index(rows - 1, kYColumn));
        }
        return;
    }
    beginResetModel();
    entity = shown;
    rows = count;
    errors.clear();
    endResetModel();
}

void PointTableModel::ShowError(int row, int column, const QString& reason) {
    errors[{row, column}] = reason;
    emit dataChanged(index(row, column), index(row, column));
}

int PointTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows;
}

int PointTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant PointTableModel::data(const QModelIndex& index, int role) const {
    if (entity == nullptr || !index.isValid() || index.row() >= rows) {
        return {};
    }
    const auto error = errors.find({index.row(), index.column()});
    if (role == Qt::ToolTipRole && error != errors.end()) {
        return error->second;
    }
    if (role == Qt::BackgroundRole && error != errors.end()) {
        return QBrush(QColor(0xff, 0xb0, 0xb0));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    if (index.column() == 0) {
        const std::string role_ = PointRole(*entity, index.row());
        const QString number = QString::number(index.row() + 1);
        return role_.empty() ? number : number + QStringLiteral(" (") + QString::fromStdString(role_) + ')';
    }
    const Vector3 p = entity->GetPoint(index.row());
    return QString::fromStdString(FormatNumber(index.column() == kXColumn ? p.x : p.y));
}

QVariant PointTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case 0:
        return QStringLiteral("Point");
    case kXColumn:
        return QStringLiteral("x");
    default:
        return QStringLiteral("y");
    }
}

Qt::ItemFlags PointTableModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.column() == 0 ? flags : flags | Qt::ItemIsEditable;
}

bool PointTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() == 0) {
        return false;
    }
    emit PointEdited(index.row(), index.column(), value.toString());
    return true;
}
