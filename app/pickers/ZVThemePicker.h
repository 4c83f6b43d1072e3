#pragma once

#include "pickers/ZVPopoverController.h"

// The popover that chooses the colour themes; choosing one makes it current. Used through its one shared instance,
// `ZVPopoverController::shared<ZVThemePicker>()`.
class ZVThemePicker : public ZVPopoverController {
    Q_OBJECT
public:
    ZVThemePicker();
};
