#include "NumberField.h"

#include "NumberEntry.h"

#include <QKeyEvent>
#include <QMouseEvent>

NumberField::NumberField(const QString& accessibleName, QWidget* parent) : QLineEdit(parent) {
    setAccessibleName(accessibleName);
    setObjectName(accessibleName);
}

void NumberField::Show(const std::optional<SharedNumber>& value) {
    std::optional<QString> text;
    if (value) {
        text = value->mixed ? QString() : QString::fromStdString(FormatNumber(value->value));
    }
    ShowText(text, value && value->mixed);
}

void NumberField::ShowText(const std::optional<QString>& value, bool mixed_) {
    setEnabled(value.has_value());
    mixed = mixed_;
    shown = value && !mixed ? *value : QString();
    setPlaceholderText(mixed ? QString::fromUtf8(kMixedText) : QString());
    if (hasFocus() && isModified()) {
        return;
    }
    if (text() != shown) {
        setText(shown);
    }
    ClearError();
}

void NumberField::ShowError(const QString& reason) {
    setStyleSheet(QStringLiteral("QLineEdit { background: #ffb0b0; }"));
    setToolTip(reason);
    setAccessibleDescription(reason);
}

void NumberField::ClearError() {
    if (!toolTip().isEmpty()) {
        setStyleSheet(QString());
        setToolTip(QString());
        setAccessibleDescription(QString());
    }
}

void NumberField::Revert() {
    setText(shown);
    ClearError();
}

bool NumberField::event(QEvent* e) {
    // The window's Escape and Enter commands must not take the keys the field answers.
    if (e->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void NumberField::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        Revert();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Commit();
        return;
    default:
        QLineEdit::keyPressEvent(e);
    }
}

void NumberField::focusOutEvent(QFocusEvent* e) {
    Commit();
    QLineEdit::focusOutEvent(e);
}

void NumberField::Commit() {
    if (!isModified()) {
        return;
    }
    // An emptied field asks for nothing: a mixed one stays mixed.
    if (text().trimmed().isEmpty()) {
        Revert();
        return;
    }
    setModified(false);
    emit Committed(text());
}

ScrubLabel::ScrubLabel(const QString& text, NumberField& field_, QWidget* parent)
    : QLabel(text, parent), field(field_) {
    setBuddy(&field);
    setCursor(Qt::SizeHorCursor);
}

void ScrubLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && field.isEnabled()) {
        pressX = e->position().toPoint().x();
        steps = 0;
    }
    QLabel::mousePressEvent(e);
}

void ScrubLabel::mouseMoveEvent(QMouseEvent* e) {
    if (pressX && (e->buttons() & Qt::LeftButton)) {
        const int now = Steps(e->position().toPoint().x() - *pressX, e->modifiers() & Qt::ShiftModifier);
        if (now != steps) {
            steps = now;
            emit Scrubbed(steps);
        }
    }
    QLabel::mouseMoveEvent(e);
}

void ScrubLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (pressX && e->button() == Qt::LeftButton) {
        pressX.reset();
        emit ScrubEnded();
    }
    QLabel::mouseReleaseEvent(e);
}
