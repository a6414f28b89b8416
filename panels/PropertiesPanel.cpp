#include "PropertiesPanel.h"

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "HistorySteps.h"
#include "NumberField.h"
#include "PointTableModel.h"
#include "SelectionProperties.h"
#include "Texture.h"
#include "TextureBinding.h"
#include "TextureLibrary.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

constexpr const char* kNullTexture = "null";

QString SwatchStyle(SwatchColour swatch) {
    return QStringLiteral("QPushButton { background: rgb(%1, %2, %3); }")
        .arg(SwatchRed(swatch))
        .arg(SwatchGreen(swatch))
        .arg(SwatchBlue(swatch));
}

void SetLabel(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
        label->setAccessibleDescription(text);
    }
}

} // namespace

PropertiesPanel::PropertiesPanel(const TextureLibrary& library_, QWidget* parent)
    : QWidget(parent), library(library_) {
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto readOnly = [&](const QString& label) {
        auto* value = new QLabel;
        value->setAccessibleName(label);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, value);
        return value;
    };
    kind = readOnly(QStringLiteral("Kind"));
    name = readOnly(QStringLiteral("Name"));
    drawingPosition = readOnly(QStringLiteral("Drawing position"));

    swatch = new QPushButton;
    swatch->setAccessibleName(QStringLiteral("Colour swatch"));
    swatch->setFixedWidth(swatch->sizeHint().height() * 2);
    colour = new NumberField(QStringLiteral("Colour"));
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(swatch);
    colourRow->addWidget(colour, 1);
    form->addRow(QStringLiteral("Colour"), colourRow);
    connect(swatch, &QPushButton::clicked, this, &PropertiesPanel::ChooseColour);
    connect(colour, &NumberField::Committed, this, &PropertiesPanel::CommitColour);

    texture = new QComboBox;
    texture->setAccessibleName(QStringLiteral("Texture"));
    texture->addItem(QString::fromUtf8(kNullTexture));
    for (int i = 0; i < library.GetTextureCount(); ++i) {
        texture->addItem(QFileInfo(QString::fromStdString(library.GetTexturePath(i))).fileName());
    }
    form->addRow(QStringLiteral("Texture"), texture);
    connect(texture, &QComboBox::activated, this, &PropertiesPanel::ChooseTexture);

    AddNumberRow(*form, QStringLiteral("Texture scale"), PropertyField::TextureScale);
    AddNumberRow(*form, QStringLiteral("Position x"), PropertyField::PositionX);
    AddNumberRow(*form, QStringLiteral("Position y"), PropertyField::PositionY);
    AddNumberRow(*form, QStringLiteral("Pivot x"), PropertyField::PivotX);
    AddNumberRow(*form, QStringLiteral("Pivot y"), PropertyField::PivotY);
    AddNumberRow(*form, QStringLiteral("Width"), PropertyField::Width);

    pointModel = new PointTableModel(this);
    pointTable = new QTableView;
    pointTable->setAccessibleName(QStringLiteral("Control points"));
    pointTable->setModel(pointModel);
    pointTable->verticalHeader()->hide();
    pointTable->horizontalHeader()->setStretchLastSection(true);
    // Rows of one height need no measuring, whatever their number.
    pointTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pointTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    connect(pointModel, &PointTableModel::PointEdited, this,
            [this](int point, int column, const QString& text) {
                const PropertyField field =
                    column == PointTableModel::kXColumn ? PropertyField::PointX : PropertyField::PointY;
                CommitNumber(field, point, text, [this, point, column](const QString& reason) {
                    pointModel->ShowError(point, column, reason);
                });
            });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(pointTable, 1);
    Refresh(nullptr);
}

PropertiesPanel::~PropertiesPanel() = default;

QSize PropertiesPanel::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    return {std::min(hint.width(), 160), std::min(hint.height(), 240)};
}

void PropertiesPanel::AddNumberRow(QFormLayout& form, const QString& label, PropertyField field) {
    auto* edit = new NumberField(label);
    auto* scrub = new ScrubLabel(label, *edit);
    form.addRow(scrub, edit);
    fields.push_back({field, edit});
    connect(edit, &NumberField::Committed, this, [this, field, edit](const QString& text) {
        CommitNumber(field, 0, text, [edit](const QString& reason) { edit->ShowError(reason); });
    });
    connect(scrub, &ScrubLabel::Scrubbed, this, [this, field](int steps) { Scrub(field, steps); });
    connect(scrub, &ScrubLabel::ScrubEnded, this, &PropertiesPanel::EndScrub);
}

std::vector<Entity*> PropertiesPanel::Selected() const {
    const EditController* controller = document ? EditController::Of(*document) : nullptr;
    if (controller == nullptr || controller->GetMode() != ModeTool) {
        return {};
    }
    return controller->SelectedEntities();
}

bool PropertiesPanel::MayChange() const {
    const EditController* controller = document ? EditController::Of(*document) : nullptr;
    return controller != nullptr && !controller->Busy() && !scrubbed;
}

void PropertiesPanel::Refresh(CdocMain* shown) {
    document = shown;
    const std::vector<Entity*> selected = Selected();
    // The controller keeps the selection's bounds for its pivot: they are measured once.
    const EditController* controller = document ? EditController::Of(*document) : nullptr;
    const std::optional<BoundingBox> bounds =
        controller != nullptr && !selected.empty() ? controller->SelectionBounds() : std::nullopt;
    const SelectionProperties p = ComputeSelectionProperties(selected, selected.empty() ? nullptr : &bounds);
    const bool any = p.count > 0;
    const Entity* one = p.count == 1 ? selected.front() : nullptr;

    SetLabel(kind, !any           ? QString()
                   : p.kind.mixed ? QString::fromUtf8(NumberField::kMixedText)
                   : p.count > 1  ? QStringLiteral("%1 (%2 selected)").arg(p.kind.value).arg(p.count)
                                  : QString::fromUtf8(p.kind.value));
    SetLabel(name, one ? QString::fromStdString(one->GetName()) : QString());
    SetLabel(
        drawingPosition,
        one ? QStringLiteral("%1 of %2").arg(document->PositionOf(one) + 1).arg(document->GetEntityCount())
            : QString());

    swatch->setEnabled(any);
    const QString style = any && !p.colour.mixed ? SwatchStyle(SwatchFromColour(p.colour.value)) : QString();
    if (swatch->styleSheet() != style) {
        swatch->setStyleSheet(style);
    }
    colour->ShowText(any ? std::optional<QString>(QString::fromStdString(HexColour(p.colour.value)))
                         : std::nullopt,
                     p.colour.mixed);

    texture->setEnabled(any);
    int textureIndex = -1;
    if (any && !p.texture.mixed) {
        textureIndex = 0;
        for (int i = 0; i < library.GetTextureCount(); ++i) {
            if (library.GetTextureAt(i) == p.texture.value) {
                textureIndex = i + 1;
            }
        }
    }
    // Without a selection the combo shows nothing, not "(mixed)".
    const QString placeholder = any ? QString::fromUtf8(NumberField::kMixedText) : QString();
    if (texture->placeholderText() != placeholder) {
        texture->setPlaceholderText(placeholder);
    }
    if (texture->currentIndex() != textureIndex) {
        texture->setCurrentIndex(textureIndex);
    }

    for (const Field& f : fields) {
        switch (f.field) {
        case PropertyField::TextureScale:
            f.edit->Show(p.textureScale);
            break;
        case PropertyField::PositionX:
            f.edit->Show(p.positionX);
            break;
        case PropertyField::PositionY:
            f.edit->Show(p.positionY);
            break;
        case PropertyField::PivotX:
            f.edit->Show(any ? std::optional(p.pivotX) : std::nullopt);
            break;
        case PropertyField::PivotY:
            f.edit->Show(any ? std::optional(p.pivotY) : std::nullopt);
            break;
        case PropertyField::Width:
            f.edit->Show(p.width);
            break;
        case PropertyField::PointX:
        case PropertyField::PointY:
            break;
        }
    }
    pointModel->Show(one);
    pointTable->setEnabled(one != nullptr);
}

void PropertiesPanel::Apply(std::unique_ptr<HistoryStep> step) {
    CdocMain* changed = document;
    if (step) {
        changed->Apply(std::move(step));
        changed->RefreshAll();
    }
    // The shell's refresh shows the active level; this panel shows the one it changed.
    Refresh(changed);
}

void PropertiesPanel::CommitNumber(PropertyField field, int point, const QString& text,
                                   const std::function<void(const QString&)>& showError) {
    if (!MayChange()) {
        Refresh(document);
        return;
    }
    const NumberEntryResult parsed = ParseNumberEntry(text.toStdString());
    if (!parsed.entry) {
        showError(QString::fromStdString(parsed.error));
        return;
    }
    std::string refusal;
    std::unique_ptr<HistoryStep> step = MakePropertyStep(Selected(), {field, *parsed.entry, point}, refusal);
    if (!refusal.empty()) {
        showError(QString::fromStdString(refusal));
        return;
    }
    Apply(std::move(step));
}

void PropertiesPanel::CommitColour(const QString& text) {
    if (!MayChange()) {
        Refresh(document);
        return;
    }
    std::string error;
    const std::optional<SwatchColour> swatchColour = ParseHexColour(text.toStdString(), error);
    if (!swatchColour) {
        colour->ShowError(QString::fromStdString(error));
        return;
    }
    Apply(MakeColourPropertyStep(Selected(), *swatchColour));
}

void PropertiesPanel::ChooseColour() {
    const std::vector<Entity*> selected = Selected();
    if (selected.empty() || !MayChange()) {
        return;
    }
    const SwatchColour current = SwatchFromColour(selected.front()->GetColour());
    const QColor chosen =
        QColorDialog::getColor(QColor(SwatchRed(current), SwatchGreen(current), SwatchBlue(current)), this,
                               QStringLiteral("Colour"));
    if (chosen.isValid() && MayChange()) {
        Apply(MakeColourPropertyStep(Selected(), MakeSwatch(chosen.red(), chosen.green(), chosen.blue())));
    }
}

void PropertiesPanel::ChooseTexture(int index) {
    if (!MayChange()) {
        Refresh(document);
        return;
    }
    // "null" switches the binding off and keeps its scale, as the bar's check box does.
    const Texture* chosen = index > 0 ? library.GetTextureAt(index - 1) : nullptr;
    std::vector<BindingChange> changes;
    for (Entity* entity : Selected()) {
        const TextureBinding* own = entity->GetTexture();
        if (chosen == nullptr) {
            if (own != nullptr && own->enabled) {
                TextureBinding off;
                off.CopyFrom(*own);
                off.enabled = false;
                changes.push_back({entity, off});
            }
        } else if (own == nullptr || !own->enabled || own->texture != chosen) {
            TextureBinding on;
            if (own != nullptr) {
                on.CopyFrom(*own);
            }
            on.enabled = true;
            on.texture = chosen;
            changes.push_back({entity, on});
        }
    }
    Apply(changes.empty() ? nullptr : MakeTextureStep("Texture", std::move(changes)));
}

void PropertiesPanel::Scrub(PropertyField field, int steps) {
    if (document == nullptr) {
        return;
    }
    if (!scrubbed) {
        if (!MayChange()) {
            return;
        }
        scrubbedDocument = document;
    } else {
        scrubbed->Undo(*scrubbedDocument);
    }
    NumberEntry entry{NumberEntry::Kind::Add, steps * gridStep()};
    std::string refusal;
    scrubbed = MakePropertyStep(Selected(), {field, entry, 0}, refusal);
    if (scrubbed) {
        scrubbed->Redo(*scrubbedDocument);
    }
    scrubbedDocument->RefreshAll();
    Refresh(scrubbedDocument);
}

void PropertiesPanel::EndScrub() {
    if (!scrubbed) {
        return;
    }
    // Taken back and made again through the history, so that the whole drag is one step.
    scrubbed->Undo(*scrubbedDocument);
    std::unique_ptr<HistoryStep> step = std::move(scrubbed);
    document = scrubbedDocument;
    Apply(std::move(step));
}
