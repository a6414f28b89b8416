#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The grid step dialog: one edit box for the step and the "Set" and "Cancel" buttons. The step is
// read back after every change of the text; "Set" is enabled only for a step above 0.
class CdialogGridStep : public QDialog {
    Q_OBJECT

public:
    explicit CdialogGridStep(double step, QWidget* parent = nullptr);

    double step;

    // Moves the dialog, not yet shown, so that its bottom edge lies at the pointer's screen position
    // and it is centred on it horizontally, kept within the screen the pointer is on.
    void PlaceAbove(const QPoint& pointer);

    QLineEdit* StepEdit() const { return edit; }
    QPushButton* SetButton() const { return setButton; }
    QPushButton* CancelButton() const { return cancelButton; }

    // The text of the message shown when the edit box does not hold a number.
    static QString NotANumberText();

public slots:
    void accept() override;

private:
    // Reads the edit box into step; false, with the message shown, when the text is no number.
    bool ReadStep();
    void TextChanged();

    QLabel* label;
    QLineEdit* edit;
    QPushButton* setButton;
    QPushButton* cancelButton;
};
