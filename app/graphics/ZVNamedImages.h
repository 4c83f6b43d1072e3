#pragma once

#include "graphics/ZVDrawnImage.h"

#include <QIcon>
#include <QString>
#include <QStringList>

// The process-wide registry of images by name: what is registered once can be fetched anywhere,
// by code or by a view builder, for the rest of the run. Main thread only.
namespace ZVNamedImages {

// Registers `image` under `name`, replacing what was there. Empty names and null images are
// refused (false).
bool registerImage(const QString& name, const ZVDrawnImage& image);
// The same for bitmaps made elsewhere (1x and 2x and so on, each with its device pixel ratio set);
// the size in points is taken from the least dense bitmap.
bool registerImage(const QString& name, const QList<QImage>& representations);
// The same for an icon, taken at `pointSize` for screens of density 1 and 2.
bool registerImage(const QString& name, const QIcon& icon, const QSize& pointSize);

// The image registered under `name`; a null image when there is none.
ZVDrawnImage imageNamed(const QString& name);
bool contains(const QString& name);
QStringList names();

// Forgets one name. For start-up code that replaces an image and for tests.
void unregisterImage(const QString& name);

} // namespace ZVNamedImages
