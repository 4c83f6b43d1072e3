#include "pickers/PDFZoomPicker.h"

PDFZoomPicker::PDFZoomPicker()
{
    setTitle(tr("Zoom"));
}
