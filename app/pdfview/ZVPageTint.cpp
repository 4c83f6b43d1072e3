#include "pdfview/ZVPageTint.h"

#include "theme/ZVThemeProvider.h"

#include <QPainter>

ZVPageTint ZVPageTintFor(const ZVTheme* theme)
{
    if (!theme)
        return ZVPageTint::None;
    if (theme == ZVThemeProvider::night())
        return ZVPageTint::Night;
    if (theme == ZVThemeProvider::sunset())
        return ZVPageTint::Sunset;
    return ZVPageTint::None;
}

QColor ZVPageTintColor(ZVPageTint tint)
{
    switch (tint) {
    case ZVPageTint::Night:
        return QColor::fromRgbF(0.16f, 0.16f, 0.16f);
    case ZVPageTint::Sunset:
        return QColor(242, 236, 212);
    case ZVPageTint::None:
        break;
    }
    return {};
}

void ZVTintPage(QPainter& painter, const QRectF& rect, ZVPageTint tint)
{
    if (tint == ZVPageTint::None || rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (tint == ZVPageTint::Night) {
        // Inverted, then screened with the tint: x becomes t + (1 - t)(1 - x), so the paper
        // lands on the night grey and black ink on white.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(rect, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        painter.fillRect(rect, ZVPageTintColor(tint));
    } else {
        // Multiplied: white paper takes the tint, dark marks stay dark.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(rect, ZVPageTintColor(tint));
    }
    painter.restore();
}
