#include "pickers/AnnColorPicker.h"

AnnColorPicker::AnnColorPicker()
{
    setTitle(tr("Colour"));
}
