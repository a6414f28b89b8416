#pragma once

#include "SwatchColour.h"

#include <QFrame>

// The colour swatch: a thin-bordered box whose inside is painted in colour, reporting clicks.
class CstaticColour : public QFrame {
    Q_OBJECT
public:
    explicit CstaticColour(QWidget* parent = nullptr);

    SwatchColour colour = MakeSwatch(255, 255, 255);
    // No colour shown: the selected entities differ in it.
    bool empty = false;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
