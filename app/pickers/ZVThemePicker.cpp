#include "pickers/ZVThemePicker.h"

ZVThemePicker::ZVThemePicker()
{
    setTitle(tr("Theme"));
}
