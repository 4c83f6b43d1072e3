#pragma once

#include "popover/ZVPopoverController.h"

#include <QList>
#include <QPointer>
#include <QToolButton>

class ZVTheme;

// The popover of the window's theme button: five round buttons (red, blue, green, sunset,
// night); a click makes that theme current for the whole program, and the current theme's
// button is checked. It does not look at the document tab. Used through its one shared
// instance, `ZVPopoverController::shared<ZVThemePicker>()`.
class ZVThemePicker : public ZVPopoverController {
    Q_OBJECT
public:
    ZVThemePicker();

    // The buttons in the order red, blue, green, sunset, night; built with the view.
    QList<QToolButton*> themeButtons() const;
    // The theme of each button, in the same order.
    static QList<ZVTheme*> themes();

    // Makes `theme` current, on the main thread.
    void chooseTheme(ZVTheme* theme);

protected:
    QWidget* loadView() override;
    void onThemeChanged(const Notification* notification) override;

private:
    void updateButtonStates();

    QList<QPointer<QToolButton>> m_buttons;
};
