#pragma once

#include <vector>

#include <QWidget>

class CdocMain;
class CstaticColour;
class Entity;
class KeyClaim;
class PanelHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Texture;
class TextureLibrary;

// The one-line bar that shows and sets the colour, the texture and the texture scale of the active
// level's current entity. Every change goes straight into the entity, and the level then refreshes
// its displays, which brings the bar back here through UpdateFromCurrentEntity.
class CdialogColourTextureBar : public QWidget {
    Q_OBJECT
public:
    CdialogColourTextureBar(PanelHost& host, const TextureLibrary& library, QWidget* parent = nullptr);

    // Reloads the controls from the active document's current entity, or disables them.
    void UpdateFromCurrentEntity();
    void DisableControls();
    // The first list index whose texture is texture, or -1.
    int FindTextureItem(const Texture* texture) const;

    QSize sizeHint() const override;

    CstaticColour* swatch;
    int textureEnabled = 0;
    double scaleValue = 0.0;
    QCheckBox* textureCheck;
    bool controlsEnabled = false;
    QPushButton* browseButton;
    QLineEdit* scaleEdit;
    QComboBox* textureList;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FillTextureList();
    void OnSwatchClicked();
    void OnCheckClicked();
    void OnTextureSelected(int item);
    void OnSet();
    // Controls to fields (the check box, then the scale). A scale that is no number shows a message
    // and keeps the last value; false then.
    bool ReadControls();
    void WriteControls();
    const Texture* TextureOfItem(int item) const;
    // The active document and its current entity; entity is null when there is none.
    Entity* CurrentEntity(CdocMain*& document) const;
    // The active level's selected entities when more than one is selected; else nothing.
    std::vector<Entity*> SeveralSelected() const;
    void LayOut();

    PanelHost& host;
    const TextureLibrary& library;
    QLabel* colourLabel;
    QLabel* textureLabel;
    QLabel* scaleLabel;
    QPushButton* setButton;
    KeyClaim* enterClaim;
};
