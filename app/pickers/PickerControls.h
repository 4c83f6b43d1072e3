#pragma once

#include "graphics/ZVDrawnImage.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

class QLabel;
class QWidget;
class ZVButton;

// Small pieces the pickers share: their drawn images as pixmaps, the marks beside chosen
// entries, and the captions and image buttons they are built from.
namespace ZVPickerControls {

// The density images are made for: sharp on double-density screens, scaled down elsewhere.
inline constexpr qreal kImageScale = 2.0;

QPixmap pixmap(const QImage& image);
QPixmap pixmap(const ZVDrawnImage& image);

// The mark beside a picker entry, in the current theme: the enabled mark when `marked`.
QPixmap markPixmap(bool marked);

// A themed image button at `frame` of `parent`, named `title` (its accessible name and
// tooltip), toggling its state on each click when `canToggle`.
ZVButton* imageButton(QWidget* parent, const QPixmap& image, const QString& title, const QRect& frame,
                      bool canToggle = true);

// A small caption in capitals, as above a picker's groups.
QLabel* caption(QWidget* parent, const QString& text, const QRect& frame);

// A picker's view that draws the lines between its groups, each a light grey hairline one
// device pixel wide; `lines` answers them for the view's size of the moment.
QWidget* separatedView(std::function<QList<QLineF>(const QSize&)> lines);

} // namespace ZVPickerControls
