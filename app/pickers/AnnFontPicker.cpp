#include "pickers/AnnFontPicker.h"

AnnFontPicker::AnnFontPicker()
{
    setTitle(tr("Font"));
}
