#pragma once

#include <QStringList>

// The 18-point template icons of the annotation types, named "Ann_<type>_18pt" ("Ann_Ink_18pt",
// "Ann_Text_18pt", ...): black shapes on a clear ground, meant to be tinted. They stand for the
// application's image assets and are registered with the named images once; names that exist are
// left alone.
void ZVRegisterTypeIconImages();
const QStringList& ZVTypeIconImageNames();
