#pragma once

#include "pickers/ZVPopoverController.h"

// The popover that chooses zoom steps, zoom in and out, fit width and fit page for the selected PDF view of the tab. Used through its one shared instance,
// `ZVPopoverController::shared<PDFZoomPicker>()`.
class PDFZoomPicker : public ZVPopoverController {
    Q_OBJECT
public:
    PDFZoomPicker();
};
