#include "CdialogColourTextureBar.h"

#include "CdocMain.h"
#include "ColourTextureBarLogic.h"
#include "CstaticColour.h"
#include "EditController.h"
#include "Entity.h"
#include "KeyClaim.h"
#include "ListOrder.h"
#include "PanelHost.h"
#include "ScaleText.h"
#include "TextureLibrary.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The bar's template is laid out in dialog units: a quarter of the font's average character width
// across, an eighth of its height down.
struct DialogUnits {
    // The average width comes from the 52 letters, divided in floating point to keep the fraction.
    // If they measure 364 pixels, baseX is 7.0 and X(25) is 43.75, rounded to 44; with a font
    // height of 16, Y(14) is 28.
    explicit DialogUnits(const QFontMetrics& metrics)
        : baseX(metrics.horizontalAdvance(
                    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                26.0 / 2.0),
          baseY(metrics.height()) {}
    int X(int units) const { return qRound(units * baseX / 4.0); }
    int Y(int units) const { return qRound(units * baseY / 8.0); }
    double baseX;
    double baseY;
};

} // namespace

CdialogColourTextureBar::CdialogColourTextureBar(PanelHost& host_, const TextureLibrary& library_,
                                                 QWidget* parent)
    : QWidget(parent), host(host_), library(library_) {
    // Template order, which is also the tab order.
    colourLabel = new QLabel(QStringLiteral("Colour"), this);
    swatch = new CstaticColour(this);
    textureLabel = new QLabel(QStringLiteral("Texture"), this);
    textureList = new QComboBox(this);
    textureList->setAccessibleName(QStringLiteral("Texture"));
    browseButton = new QPushButton(QStringLiteral("..."), this);
    scaleLabel = new QLabel(QStringLiteral("Scale"), this);
    scaleEdit = new QLineEdit(this);
    scaleEdit->setAccessibleName(QStringLiteral("Scale"));
    textureCheck = new QCheckBox(this);
    textureCheck->setAccessibleName(QStringLiteral("Texture on"));
    setButton = new QPushButton(QStringLiteral("Set"), this);
    setButton->setDefault(true);
    // Never shown, but still enabled: keyPressEvent clicks it from code, so Enter runs OnSet
    // through the same signal as a button press would.
    setButton->hide();

    for (QLabel* label : {colourLabel, textureLabel, scaleLabel}) {
        label->setFocusPolicy(Qt::NoFocus);
    }
    browseButton->setAutoDefault(false);
    setTabOrder(textureList, browseButton);
    setTabOrder(browseButton, scaleEdit);
    setTabOrder(scaleEdit, textureCheck);
    setTabOrder(textureCheck, setButton);

    // Enter anywhere in the bar presses "Set"; the window's own Enter command must not see it.
    enterClaim = new KeyClaim({Qt::Key_Return, Qt::Key_Enter}, this);
    for (QObject* control : std::initializer_list<QObject*>{
             this, textureList, textureList->view(), browseButton, scaleEdit, textureCheck, setButton}) {
        enterClaim->Watch(control);
    }

    connect(swatch, &CstaticColour::clicked, this, &CdialogColourTextureBar::OnSwatchClicked);
    // The signals clicked and, below, activated fire for the user's actions only. With toggled or
    // currentIndexChanged, the setChecked and setCurrentIndex calls of an update would come back
    // as edits of the entity.
    connect(textureCheck, &QCheckBox::clicked, this, &CdialogColourTextureBar::OnCheckClicked);
    connect(textureList, &QComboBox::activated, this, &CdialogColourTextureBar::OnTextureSelected);
    connect(setButton, &QPushButton::clicked, this, &CdialogColourTextureBar::OnSet);

    FillTextureList();
    // LayOut uses every control, so it can run only after all of them have been created.
    LayOut();
}

void CdialogColourTextureBar::FillTextureList() {
    for (int i = 0; i < library.GetTextureCount(); ++i) {
        const QString name = QString::fromStdString(std::string(FileNamePart(library.GetTexturePath(i))));
        // Sorted as a sorted list box sorts, a new name after its equals.
        int at = 0;
        // Using <= rather than < steps past equal names, so textures with the same file name keep
        // their library order.
        while (at < textureList->count() && CompareListText(textureList->itemText(at), name) <= 0) {
            ++at;
        }
        // The item carries the texture's address as an integer, because names need not be unique
        // and sorting separates list positions from library indexes. The list does not own the
        // texture, so the address is good only while the library keeps that texture.
        textureList->insertItem(at, name,
                                QVariant::fromValue(reinterpret_cast<quintptr>(library.GetTextureAt(i))));
    }
    // The first insertion made itself current and may since have been pushed down by names sorted
    // before it, so the top item is selected explicitly.
    textureList->setCurrentIndex(textureList->count() > 0 ? 0 : -1);
}

// Compares addresses, not names. The -1 for no match can go straight to setCurrentIndex, which
// then selects nothing.
int CdialogColourTextureBar::FindTextureItem(const Texture* texture) const {
    for (int i = 0; i < textureList->count(); ++i) {
        if (TextureOfItem(i) == texture) {
            return i;
        }
    }
    return -1;
}

// Any index outside the list, including the -1 that currentIndex() gives when nothing is selected,
// yields null, so callers need no check of their own.
const Texture* CdialogColourTextureBar::TextureOfItem(int item) const {
    if (item < 0 || item >= textureList->count()) {
        return nullptr;
    }
    return reinterpret_cast<const Texture*>(textureList->itemData(item).value<quintptr>());
}

// Leaves the values on display as they are. The hidden Set button is not in the list, so Enter
// still reaches OnSet, which does its own check for an entity.
void CdialogColourTextureBar::DisableControls() {
    controlsEnabled = false;
    for (QWidget* control :
         std::initializer_list<QWidget*>{textureCheck, browseButton, swatch, scaleEdit, textureList}) {
        control->setEnabled(false);
    }
}

void CdialogColourTextureBar::UpdateFromCurrentEntity() {
    CdocMain* document = nullptr;
    Entity* entity = CurrentEntity(document);
    if (document == nullptr) {
        if (controlsEnabled) {
            DisableControls();
        }
        return;
    }
    controlsEnabled = true;
    if (entity == nullptr) {
        DisableControls();
        return;
    }
    swatch->setEnabled(true);
    textureCheck->setEnabled(true);
    // "..." has no function: whatever the template showed, an update leaves it disabled.
    browseButton->setEnabled(false);
    const std::vector<Entity*> several = SeveralSelected();
    MixedFields mixed;
    const BarContents contents = several.empty() ? ContentsOf(*entity) : ContentsOf(several, mixed);
    swatch->colour = contents.swatch;
    swatch->empty = mixed.colour;
    swatch->update();
    textureEnabled = contents.textureEnabled ? 1 : 0;
    textureList->setEnabled(contents.textureEnabled);
    scaleEdit->setEnabled(contents.textureEnabled);
    if (mixed.texture) {
        textureList->setCurrentIndex(-1);
    } else if (contents.selectTexture) {
        textureList->setCurrentIndex(FindTextureItem(contents.texture));
    }
    scaleValue = contents.scale;
    WriteControls();
    if (mixed.scale) {
        scaleEdit->clear();
    }
}

std::vector<Entity*> CdialogColourTextureBar::SeveralSelected() const {
    CdocMain* document = host.GetActiveDocument();
    const DocumentController* controller = document != nullptr ? document->GetController() : nullptr;
    if (controller == nullptr) {
        return {};
    }
    std::vector<Entity*> selected = controller->SelectedEntities();
    if (selected.size() < 2) {
        selected.clear();
    }
    return selected;
}

bool CdialogColourTextureBar::ReadControls() {
    // Taken before the scale is parsed, so the check box counts even when the method returns
    // false.
    textureEnabled = textureCheck->isChecked() ? 1 : 0;
    const std::optional<double> scale = ParseScale(scaleEdit->text().toStdString());
    if (!scale) {
        QMessageBox::warning(this, QStringLiteral("Marvane"), QStringLiteral("Please enter a number."));
        // Focus and selection go back to the faulty text, so that typing replaces it.
        scaleEdit->setFocus();
        scaleEdit->selectAll();
        return false;
    }
    scaleValue = *scale;
    return true;
}

void CdialogColourTextureBar::WriteControls() {
    textureCheck->setChecked(textureEnabled != 0);
    scaleEdit->setText(QString::fromStdString(FormatScale(scaleValue)));
}

// Sets document even when it returns null, which lets UpdateFromCurrentEntity tell its two empty
// cases apart. A non-null entity implies a non-null document, so the handlers may dereference
// document after testing the entity alone.
Entity* CdialogColourTextureBar::CurrentEntity(CdocMain*& document) const {
    document = host.GetActiveDocument();
    if (document == nullptr || document->GetController() == nullptr) {
        return nullptr;
    }
    return document->GetController()->GetCurrentEntity();
}

void CdialogColourTextureBar::OnSwatchClicked() {
    // The controls stand enabled as the template made them until an update finds a level.
    if (host.GetActiveDocument() == nullptr) {
        return;
    }
    const SwatchColour shown = swatch->colour;
    QColorDialog dialog(QColor(SwatchRed(shown), SwatchGreen(shown), SwatchBlue(shown)), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QColor chosen = dialog.selectedColor();
    swatch->colour = MakeSwatch(chosen.red(), chosen.green(), chosen.blue());
    swatch->empty = false;
    swatch->update();
    CdocMain* document = nullptr;
    if (Entity* entity = CurrentEntity(document)) {
        if (const std::vector<Entity*> several = SeveralSelected(); !several.empty()) {
            SetEntityColour(*document, several, swatch->colour);
        } else {
            SetEntityColour(*document, *entity, swatch->colour);
        }
    }
}

void CdialogColourTextureBar::OnCheckClicked() {
    if (host.GetActiveDocument() == nullptr) {
        return;
    }
    ReadControls();
    CdocMain* document = nullptr;
    Entity* entity = CurrentEntity(document);
    if (entity == nullptr) {
        return;
    }
    const std::vector<Entity*> several = SeveralSelected();
    const Texture* listTexture = TextureOfItem(textureList->currentIndex());
    if (several.empty() ? SetTextureEnabled(*document, *entity, textureEnabled != 0, listTexture)
                        : SetTextureEnabled(*document, several, textureEnabled != 0, listTexture)) {
        // Open the list, now enabled by the refresh, so that a texture can be chosen at once.
        textureList->showPopup();
    }
}

void CdialogColourTextureBar::OnTextureSelected(int item) {
    CdocMain* document = nullptr;
    if (Entity* entity = CurrentEntity(document)) {
        if (const std::vector<Entity*> several = SeveralSelected(); !several.empty()) {
            ChooseTexture(*document, several, TextureOfItem(item));
        } else {
            ChooseTexture(*document, *entity, TextureOfItem(item));
        }
    }
}

void CdialogColourTextureBar::OnSet() {
    CdocMain* document = nullptr;
    Entity* entity = CurrentEntity(document);
    const std::vector<Entity*> several = SeveralSelected();
    if (entity == nullptr || (several.empty() && entity->GetTexture() == nullptr)) {
        return;
    }
    if (!several.empty()) {
        // An empty box (the entities differ) sets nothing until a number is entered.
        if (scaleEdit->text().isEmpty() || !ReadControls()) {
            return;
        }
        SetTextureScale(*document, several, scaleValue);
        return;
    }
    ReadControls();
    SetTextureScale(*document, *entity, scaleValue);
}

void CdialogColourTextureBar::keyPressEvent(QKeyEvent* event) {
    // Returning without the base class leaves the event accepted, so Qt does not offer Enter to
    // the parent widget as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        setButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QSize CdialogColourTextureBar::sizeHint() const {
    const DialogUnits units(fontMetrics());
    // At least 14 dialog units, but more when the style draws a taller list or edit field, so
    // neither is cut off.
    const int height =
        std::max({units.Y(14), textureList->sizeHint().height(), scaleEdit->sizeHint().height()});
    return {units.X(317), height};
}

void CdialogColourTextureBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void CdialogColourTextureBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The dialog units come from the font, so a new font moves and resizes every control even
    // though the bar's own size is unchanged.
    if (event->type() == QEvent::FontChange) {
        LayOut();
    }
}

void CdialogColourTextureBar::LayOut() {
    const DialogUnits units(fontMetrics());
    // Before the bar has a height, its preferred one stands in for the centring.
    const int barHeight = height() > 0 ? height() : sizeHint().height();
    // x and width from the template; each control centred in the bar's height.
    const auto place = [&](QWidget* control, int x, int width, int controlHeight) {
        // Labels may grow past their template width so that a wide font does not cut their text: a
        // hint of 40 pixels beats a template width of 33. Their x stays put, so the controls after
        // them do not move.
        const int w =
            std::max(units.X(width), qobject_cast<QLabel*>(control) ? control->sizeHint().width() : 0);
        // In a bar 30 pixels high, a control of height 20 starts at y 5.
        control->setGeometry(units.X(x), (barHeight - controlHeight) / 2, w, controlHeight);
    };
    place(colourLabel, 1, 22, colourLabel->sizeHint().height());
    place(swatch, 25, 21, units.Y(9));
    place(textureLabel, 50, 26, textureLabel->sizeHint().height());
    place(textureCheck, 77, 10, textureCheck->sizeHint().height());
    place(textureList, 89, 110, textureList->sizeHint().height());
    place(browseButton, 201, 13, std::max(units.Y(10), browseButton->sizeHint().height()));
    place(scaleLabel, 219, 18, scaleLabel->sizeHint().height());
    place(scaleEdit, 238, 28, std::max(units.Y(12), scaleEdit->sizeHint().height()));
    place(setButton, 269, 13, units.Y(10));
}
