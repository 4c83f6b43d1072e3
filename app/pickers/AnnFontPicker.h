#pragma once

#include "pickers/ZVPopoverController.h"

// The popover that chooses the font of the selected free-text annotation, or of the tool's defaults. Used through its one shared instance,
// `ZVPopoverController::shared<AnnFontPicker>()`.
class AnnFontPicker : public ZVPopoverController {
    Q_OBJECT
public:
    AnnFontPicker();
};
