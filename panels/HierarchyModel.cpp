#include "HierarchyModel.h"

#include "CdocMain.h"
#include "Entity.h"

#include <algorithm>
#include <cctype>

HierarchyModel::HierarchyModel(QObject* parent) : QAbstractItemModel(parent) {}

HierarchyModel::~HierarchyModel() {
    if (document != nullptr) {
        document->RemoveObserver(*this);
    }
}

void HierarchyModel::SetDocument(CdocMain* next) {
    if (next == document) {
        return;
    }
    beginResetModel();
    // Done inside the reset because the top level itself depends on document: rowCount goes from 0
    // to 1 when one is attached to an empty model.
    Attach(next);
    Mirror();
    endResetModel();
}

void HierarchyModel::SetFilter(const std::string& text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Compared in lower case, so going from "wall" to "Wall" causes no reset and the views keep
    // their selection.
    if (lower == filter) {
        return;
    }
    filter = std::move(lower);
    Reset();
}

bool HierarchyModel::Passes(const Entity& entity) const {
    const std::string& name = entity.GetName();
    // Only the name is lowered here, as filter already is. An empty filter would miss an empty
    // name, whose begin and end coincide, so callers handle that case first.
    return std::search(name.begin(), name.end(), filter.begin(), filter.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
           }) != name.end();
}

void HierarchyModel::Reset() {
    beginResetModel();
    Mirror();
    endResetModel();
}

QModelIndex HierarchyModel::RootIndex() const {
    return document != nullptr ? createIndex(0, 0, kRootId) : QModelIndex();
}

QModelIndex HierarchyModel::IndexOf(const Entity* entity) const {
    if (entity == nullptr) {
        return {};
    }
    const int position = document != nullptr ? document->PositionOf(entity) : -1;
    if (IsFiltered()) {
        if (position < 0) {
            return {};
        }
        // The rows keep drawing order, so their pick indices, brought up to date, sort them.
        document->RenumberStaleIndices();
        const auto it = std::lower_bound(rows.begin(), rows.end(), position,
                                         [](const Entity* row, int p) { return row->pickIndex.value < p; });
        if (it == rows.end() || *it != entity) {
            return {};
        }
        return createIndex(static_cast<int>(it - rows.begin()), 0, kChildId);
    }
    if (position < 0 || position >= EntityCount() || rows[position] != entity) {
        return {};
    }
    return createIndex(position, 0, kChildId);
}

Entity* HierarchyModel::EntityAt(const QModelIndex& index) const {
    // The row check matters for indexes kept from before the list shrank.
    if (!index.isValid() || index.model() != this || index.internalId() != kChildId ||
        index.row() >= EntityCount()) {
        return nullptr;
    }
    return rows[index.row()];
}

QModelIndex HierarchyModel::index(int row, int column, const QModelIndex& parent) const {
    if (document == nullptr || column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        return row == 0 ? RootIndex() : QModelIndex();
    }
    if (parent.internalId() != kRootId || row >= EntityCount()) {
        return {};
    }
    return createIndex(row, 0, kChildId);
}

QModelIndex HierarchyModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kRootId) {
        return {};
    }
    return RootIndex();
}

int HierarchyModel::rowCount(const QModelIndex& parent) const {
    if (document == nullptr) {
        return 0;
    }
    if (!parent.isValid()) {
        return 1;
    }
    return parent.internalId() == kRootId ? EntityCount() : 0;
}

int HierarchyModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool HierarchyModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant HierarchyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)) {
        return {};
    }
    if (index.internalId() == kRootId) {
        return QStringLiteral("Root node");
    }
    const Entity* entity = EntityAt(index);
    return entity != nullptr ? QString::fromStdString(entity->GetName()) : QVariant();
}

bool HierarchyModel::setData(const QModelIndex&, const QVariant&, int) {
    return false;
}

Qt::ItemFlags HierarchyModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    if (index.internalId() == kChildId) {
        flags |= Qt::ItemNeverHasChildren;
    }
    return flags;
}

void HierarchyModel::EntityInserted(CdocMain&, int position, Entity& entity) {
    if (IsFiltered()) {
        Reset();
        return;
    }
    // Qt must hear of the row before the vector grows, as views may still read the old state
    // during this call.
    beginInsertRows(RootIndex(), position, position);
    rows.insert(rows.begin() + position, &entity);
    endInsertRows();
}

void HierarchyModel::EntityRemoved(CdocMain&, int position, Entity&) {
    if (IsFiltered()) {
        Reset();
        return;
    }
    beginRemoveRows(RootIndex(), position, position);
    rows.erase(rows.begin() + position);
    endRemoveRows();
}

// Row by row for a few, else the rows listed afresh in one pass: removing or inserting rows one at
// a time costs a pass over the rows each.
constexpr std::size_t kRowByRow = 64;

void HierarchyModel::EntitiesRemoved(CdocMain& changed, const std::vector<int>& positions,
                                     const std::vector<Entity*>& entities) {
    if (positions.size() <= kRowByRow && !IsFiltered()) {
        DocumentObserver::EntitiesRemoved(changed, positions, entities);
        return;
    }
    Reset();
}

void HierarchyModel::EntitiesInserted(CdocMain& changed, const std::vector<int>& positions,
                                      const std::vector<Entity*>& entities) {
    if (positions.size() <= kRowByRow && !IsFiltered()) {
        DocumentObserver::EntitiesInserted(changed, positions, entities);
        return;
    }
    Reset();
}

void HierarchyModel::EntityMoved(CdocMain&, int from, int to) {
    if (IsFiltered()) {
        Reset();
        return;
    }
    const QModelIndex root = RootIndex();
    // Qt counts the destination in the list before the move.
    beginMoveRows(root, from, from, root, to > from ? to + 1 : to);
    const auto at = rows.begin();
    // Shifts the rows in between by one. In A B C D, 1 to 3 gives A C D B, with 4 passed to Qt; 3
    // to 1 gives A D B C.
    if (to < from) {
        std::rotate(at + to, at + from, at + from + 1);
    } else {
        std::rotate(at + from, at + from + 1, at + to + 1);
    }
    endMoveRows();
}

void HierarchyModel::EntityChanged(CdocMain&, Entity& entity) {
    // The index tells whether the entity is listed, Passes whether it should be. With the filter
    // "wall", renaming "wall1" to "gate" makes the two differ.
    const QModelIndex changed = IndexOf(&entity);
    // A new name may move the entity into the filter or out of it.
    if (IsFiltered() && changed.isValid() != Passes(entity)) {
        Reset();
        return;
    }
    if (changed.isValid()) {
        emit dataChanged(changed, changed);
    }
}

void HierarchyModel::EntitiesReset(CdocMain&) {
    Reset();
}

void HierarchyModel::DocumentDestroyed(CdocMain&) {
    // Attach still calls RemoveObserver on the document here, so the document must accept that
    // while sending this notification.
    SetDocument(nullptr);
}

void HierarchyModel::Attach(CdocMain* next) {
    if (document != nullptr) {
        document->RemoveObserver(*this);
    }
    document = next;
    if (document != nullptr) {
        document->AddObserver(*this);
    }
}

void HierarchyModel::Mirror() {
    // Callers wrap this in a model reset, as it replaces the rows without telling Qt. The document
    // keeps ownership of the entities.
    rows.clear();
    if (document != nullptr) {
        rows.reserve(filter.empty() ? document->Entities().size() : 0);
        for (const auto& entity : document->Entities()) {
            if (filter.empty() || Passes(*entity)) {
                rows.push_back(entity.get());
            }
        }
    }
}
