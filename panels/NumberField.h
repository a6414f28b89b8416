#pragma once

#include "SelectionProperties.h"

#include <QLabel>
#include <QLineEdit>

#include <optional>

// A number (or colour) field of the Properties panel. It shows the selection's value, or nothing with the
// "(mixed)" placeholder; it is disabled when the selection lacks the field. Typed text is committed
// by Enter or by leaving the field; Escape gives the shown value back. A refused entry turns the
// field red with the reason as its tooltip.
class NumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberField(const QString& accessibleName, QWidget* parent = nullptr);

    // Leaves the text alone while the user is typing in the field.
    void Show(const std::optional<SharedNumber>& value);
    // The same for a text: empty with the placeholder when mixed, disabled when absent.
    void ShowText(const std::optional<QString>& text, bool mixed);
    void ShowError(const QString& reason);
    // The shown value back, the error gone.
    void Revert();

    static constexpr const char* kMixedText = "(mixed)";

signals:
    void Committed(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ClearError();
    void Commit();

    QString shown;
    bool mixed = false;
};

// A number field's label: dragging over it sideways changes the value, one step for every 4 pixels
// (ten with Shift held), live; the release ends the change.
class ScrubLabel : public QLabel {
    Q_OBJECT
public:
    ScrubLabel(const QString& text, NumberField& field, QWidget* parent = nullptr);

    static constexpr int kPixelsPerStep = 4;
    // The number of steps a drag of dx pixels stands for.
    static int Steps(int dx, bool shift) { return dx / kPixelsPerStep * (shift ? 10 : 1); }

signals:
    // The drag now stands for steps steps from where it began.
    void Scrubbed(int steps);
    void ScrubEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NumberField& field;
    std::optional<int> pressX;
    int steps = 0;
};
