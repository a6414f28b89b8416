#include "CdialogGridStep.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Converts the dialog's layout, given in units of a quarter of the average character width and an
// eighth of the character height, to pixels for the dialog's own font.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
        baseY = metrics.height();
    }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(x + width) - X(x), Y(y + height) - Y(y));
    }
    int X(int units) const { return units * baseX / 4; }
    int Y(int units) const { return units * baseY / 8; }

private:
    int baseX;
    int baseY;
};

} // namespace

CdialogGridStep::CdialogGridStep(double step_, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), step(step_) {
    const DialogUnits units(font());
    label = new QLabel(tr("&Grid step:"), this);
    // The label is as wide as its text needs where the font needs more than the template's units;
    // the box and the dialog move over and grow by as much.
    const QRect labelUnits = units.Rect(6, 6, 32, 8);
    const int widening = std::max(0, label->sizeHint().width() - labelUnits.width());
    label->setGeometry(
        labelUnits.adjusted(0, 0, widening, std::max(0, label->sizeHint().height() - labelUnits.height())));
    edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("step"));
    edit->setGeometry(units.Rect(42, 6, 40, 12).translated(widening, 0));
    label->setBuddy(edit);
    setButton = new QPushButton(tr("Set"), this);
    setButton->setGeometry(units.Rect(48, 24, 36, 14));
    setButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setGeometry(units.Rect(6, 24, 36, 14));
    setFixedSize(units.X(88) + widening, units.Y(41));
    setTabOrder(edit, setButton);
    setTabOrder(setButton, cancelButton);

    edit->setText(QString::number(step, 'g', 15));
    edit->selectAll();
    setButton->setEnabled(step > 0);
    connect(edit, &QLineEdit::textChanged, this, &CdialogGridStep::TextChanged);
    connect(setButton, &QPushButton::clicked, this, &CdialogGridStep::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CdialogGridStep::reject);
}

QString CdialogGridStep::NotANumberText() {
    return tr("Please enter a number.");
}

void CdialogGridStep::PlaceAbove(const QPoint& pointer) {
    QPoint topLeft(pointer.x() - width() / 2, pointer.y() - height());
    // Near a screen edge the dialog is moved inwards, so that none of it lies out of reach.
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - width())));
        topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - height())));
    }
    move(topLeft);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void CdialogGridStep::accept() {
    if (ReadStep() && step > 0) {
        QDialog::accept();
    }
}

bool CdialogGridStep::ReadStep() {
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    // Infinity and NaN are words, not numbers of a grid.
    if (!ok || !std::isfinite(value)) {
        QMessageBox::warning(this, QGuiApplication::applicationDisplayName(), NotANumberText());
        edit->setFocus();
        return false;
    }
    step = value;
    return true;
}

void CdialogGridStep::TextChanged() {
    ReadStep();
    setButton->setEnabled(step > 0);
}
