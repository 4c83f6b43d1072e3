#pragma once

#include "pickers/ZVPopoverController.h"

// The popover that chooses the colour of the selected annotation, or of the tool's defaults. Used through its one shared instance,
// `ZVPopoverController::shared<AnnColorPicker>()`.
class AnnColorPicker : public ZVPopoverController {
    Q_OBJECT
public:
    AnnColorPicker();
};
