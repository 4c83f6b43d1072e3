#pragma once

#include "pickers/ZVPopoverController.h"

// The popover that chooses page layout, split mode, swapping the two views and changing either view's document. Used through its one shared instance,
// `ZVPopoverController::shared<PDFLayoutPicker>()`.
class PDFLayoutPicker : public ZVPopoverController {
    Q_OBJECT
public:
    PDFLayoutPicker();
};
