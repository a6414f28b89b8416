#pragma once

#include <QProxyStyle>

// The style of the program's menus: a grayed item can be highlighted too, so that the status bar
// shows its prompt while the pointer rests on it, as it does for the other items.
class MenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
