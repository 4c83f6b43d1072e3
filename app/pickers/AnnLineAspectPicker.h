#pragma once

#include "pickers/ZVPopoverController.h"

// The popover that chooses line width, dash and line ends of the selected annotation, or of the tool's defaults. Used through its one shared instance,
// `ZVPopoverController::shared<AnnLineAspectPicker>()`.
class AnnLineAspectPicker : public ZVPopoverController {
    Q_OBJECT
public:
    AnnLineAspectPicker();
};
