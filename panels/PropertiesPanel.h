#pragma once

#include "PropertySteps.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CdocMain;
class Entity;
class HistoryStep;
class NumberField;
class PointTableModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TextureLibrary;

// The Properties panel: the exact values of the active level's selection, each editable. One
// selected entity shows its kind, name, drawing position, colour, texture, texture scale, position,
// pivot, a road's width and its control points; several show the fields they share, "(mixed)"
// where they differ. Every commit is one step of the level's history.
class PropertiesPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesPanel(const TextureLibrary& library, QWidget* parent = nullptr);
    ~PropertiesPanel() override;

    // Shows document's selection (none: an empty panel). Called after every change, also during a
    // drag; fields being typed in keep their text.
    void Refresh(CdocMain* document);

    // One step of a scrub over a field's label: the active view's grid step.
    std::function<double()> gridStep = [] { return 25.0; };

    // Narrow and short: the panel scrolls rather than widening the side panels' column or pushing
    // the others away.
    QSize sizeHint() const override;

    PointTableModel& Points() const { return *pointModel; }
    QTableView* PointTable() const { return pointTable; }

private:
    struct Field {
        PropertyField field;
        NumberField* edit;
    };
    void AddNumberRow(class QFormLayout& form, const QString& label, PropertyField field);
    std::vector<Entity*> Selected() const;
    // The level may be changed now: a level is shown and no drag or placing is under way.
    bool MayChange() const;
    // Makes the change a step of the history and shows the level again; false when there is none.
    void Apply(std::unique_ptr<HistoryStep> step);
    void CommitNumber(PropertyField field, int point, const QString& text,
                      const std::function<void(const QString&)>& showError);
    void CommitColour(const QString& text);
    void ChooseColour();
    void ChooseTexture(int index);
    void Scrub(PropertyField field, int steps);
    void EndScrub();

    const TextureLibrary& library;
    CdocMain* document = nullptr;
    QLabel* kind;
    QLabel* name;
    QLabel* drawingPosition;
    QPushButton* swatch;
    NumberField* colour;
    QComboBox* texture;
    std::vector<Field> fields;
    PointTableModel* pointModel;
    QTableView* pointTable;
    // The change a scrub made so far, undone and made anew at every step of the drag.
    std::unique_ptr<HistoryStep> scrubbed;
    CdocMain* scrubbedDocument = nullptr;
};
