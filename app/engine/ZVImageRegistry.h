#pragma once

#include <QImage>
#include <QString>

// The process-wide table of named images: pictures drawn in code at start-up (note icons, cursor
// images, picker swatches) are registered here once and fetched by name wherever they are shown.
// Safe to use from any thread.
namespace ZVImageRegistry {

// Registers `image` under `name`, replacing an earlier image of that name. A null image removes it.
void setImage(const QString& name, const QImage& image);

// The image registered under `name`, or a null image.
QImage image(const QString& name);

bool contains(const QString& name);

} // namespace ZVImageRegistry
