#include "pickers/AnnLineAspectPicker.h"

AnnLineAspectPicker::AnnLineAspectPicker()
{
    setTitle(tr("Line"));
}
