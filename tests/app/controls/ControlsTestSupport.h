#pragma once

#include "theme/ZVThemeProvider.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace zvcontrols {

// Every test starts and ends in the blue theme.
class ThemedTest : public ::testing::Test {
protected:
    void SetUp() override { ZVThemeProvider::setCurrent(ZVThemeProvider::blue()); }
    void TearDown() override { ZVThemeProvider::setCurrent(ZVThemeProvider::blue()); }
};

// What the widget paints, at the given device pixel ratio, on a transparent background.
inline QImage paintedImage(QWidget* widget, qreal ratio = 1.0)
{
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Colours compared as 8-bit RGBA, as they end up on screen.
inline QRgb rgba(const QColor& color)
{
    return color.rgba();
}

} // namespace zvcontrols
