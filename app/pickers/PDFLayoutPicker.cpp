#include "pickers/PDFLayoutPicker.h"

PDFLayoutPicker::PDFLayoutPicker()
{
    setTitle(tr("Layout"));
}
