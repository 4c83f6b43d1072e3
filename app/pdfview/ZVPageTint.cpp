#include "pdfview/ZVPageTint.h"

#include "theme/ZVThemeProvider.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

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

namespace {

// The look's coverage in one colour: full wherever it draws, however translucent it draws there
// (a highlight of opacity 0.4 covers its words as fully as an opaque one), softened only at its
// anti-aliased edges.
QImage coverageIn(const QImage& look, const QColor& colour)
{
    const QImage source = look.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int strongest = 0;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            strongest = std::max(strongest, qAlpha(line[x]));
    }
    QImage coverage(source.size(), QImage::Format_ARGB32_Premultiplied);
    coverage.setDevicePixelRatio(look.devicePixelRatio());
    coverage.fill(Qt::transparent);
    if (strongest == 0)
        return coverage;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(coverage.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = std::min(255, qAlpha(in[x]) * 255 / strongest);
            out[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
        }
    }
    return coverage;
}

// `paper` filled with a colour, the rest of the look's size left clear.
QImage rectangleIn(const QImage& look, const QRect& paper, const QColor& colour)
{
    QImage coverage(look.size(), QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage); // in device pixels: the ratio is set after
        painter.fillRect(paper, colour);
    }
    coverage.setDevicePixelRatio(look.devicePixelRatio());
    return coverage;
}

} // namespace

ZVLookOnPaper ZVMakeLookOnPaper(const QImage& look, ZVPageTint tint, bool multiplies, const QRect& paper)
{
    ZVLookOnPaper made{tint, multiplies, look, {}, {}};
    if (tint != ZVPageTint::Night || look.isNull() || (!multiplies && paper.isEmpty()))
        return made;
    const QColor white(Qt::white), night = ZVPageTintColor(tint);
    made.inverter = paper.isEmpty() ? coverageIn(look, white) : rectangleIn(look, paper, white);
    made.dodger = paper.isEmpty() ? coverageIn(look, night) : rectangleIn(look, paper, night);
    return made;
}

void ZVDrawLookOnPaper(QPainter& painter, QPoint origin, const ZVLookOnPaper& look)
{
    if (look.look.isNull())
        return;
    painter.save();
    painter.resetTransform();
    if (!look.inverter.isNull()) {
        // The night page is t + (1 - t)(1 - x): inverted it is (1 - t)x, which a colour dodge
        // with t divides back to x.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.drawImage(origin, look.inverter);
        painter.setCompositionMode(QPainter::CompositionMode_ColorDodge);
        painter.drawImage(origin, look.dodger);
    }
    painter.setCompositionMode(look.multiplies && look.tint != ZVPageTint::None ? QPainter::CompositionMode_Multiply
                                                                                : QPainter::CompositionMode_SourceOver);
    painter.drawImage(origin, look.look);
    painter.restore();
}
