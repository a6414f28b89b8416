#pragma once

#include "DocumentObserver.h"

#include <QAbstractItemModel>

#include <string>
#include <vector>

class CdocMain;
class Entity;

// The hierarchy's items: "Root node" at the top level and, under it, the entities of one document
// in drawing order from the top. It mirrors the document's list and follows the document's change
// notifications row by row, so that a change costs what it touches, not what the level holds.
// Labels can be edited but an edit is never applied. With a filter set it lists only the entities
// whose names hold the filter's text, and lists them afresh at every insertion, removal or move.
class HierarchyModel : public QAbstractItemModel, public DocumentObserver {
    Q_OBJECT
public:
    explicit HierarchyModel(QObject* parent = nullptr);
    ~HierarchyModel() override;

    // Shows document's entities (none: no items at all). The same document again changes nothing.
    void SetDocument(CdocMain* document);
    CdocMain* Document() const { return document; }

    // Lists only the entities whose names contain text, ignoring the case of ASCII letters, in
    // drawing order; an empty text lists them all again.
    void SetFilter(const std::string& text);
    bool IsFiltered() const { return !filter.empty(); }

    QModelIndex RootIndex() const;
    // The item of a listed entity, or an invalid index.
    QModelIndex IndexOf(const Entity* entity) const;
    // The entity of an item; null for the root and for invalid indexes.
    Entity* EntityAt(const QModelIndex& index) const;
    int EntityCount() const { return static_cast<int>(rows.size()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void EntityInserted(CdocMain& document, int position, Entity& entity) override;
    void EntityRemoved(CdocMain& document, int position, Entity& entity) override;
    void EntitiesRemoved(CdocMain& document, const std::vector<int>& positions,
                         const std::vector<Entity*>& entities) override;
    void EntitiesInserted(CdocMain& document, const std::vector<int>& positions,
                          const std::vector<Entity*>& entities) override;
    void EntityMoved(CdocMain& document, int from, int to) override;
    void EntityChanged(CdocMain& document, Entity& entity) override;
    void EntitiesReset(CdocMain& document) override;
    void DocumentDestroyed(CdocMain& document) override;

private:
    // The internal id of the root; its children carry kChildId.
    static constexpr quintptr kRootId = 0;
    static constexpr quintptr kChildId = 1;

    void Attach(CdocMain* next);
    void Mirror();

    void Reset();
    bool Passes(const Entity& entity) const;

    CdocMain* document = nullptr;
    std::vector<Entity*> rows;
    // The filter's text in lower case, empty when there is none.
    std::string filter;
};
