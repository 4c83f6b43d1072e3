#include "pickers/PDFLayoutImages.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace PDFLayoutImages {
namespace {

const QColor kStroke = QColor::fromRgbF(66 / 255.0, 66 / 255.0, 66 / 255.0);

QFont letterFont()
{
    QFont font;
    font.setPixelSize(14);
    return font;
}

// A page outline with seven lines of text, in the column (x, 0, w, 32).
void drawPageIcon(QPainter& p, qreal x, qreal w)
{
    p.setPen(QPen(kStroke, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(x + 1.5, 1.5, w - 3, 29), 1, 1);
    static const qreal shortenBy[7] = {8, 4, 4, 10, 9, 4, 4};
    p.setPen(QPen(Qt::red, 1));
    for (int i = 0; i < 7; ++i) {
        // Counted from the bottom line up.
        const qreal y = 32 - (4 + 4 * i) + 0.5;
        p.drawLine(QPointF(x + 2, y), QPointF(x + w - shortenBy[i], y));
    }
}

// A window 48 x 48 with its tab and title bar; what follows is clipped to its frame.
void drawWindowIcon(QPainter& p)
{
    p.setPen(QPen(kStroke, 1));
    p.setBrush(Qt::NoBrush);
    const QRectF frame(1.5, 5.5, 45, 41);
    p.drawRoundedRect(frame, 1, 1);
    QPainterPath tab;
    tab.moveTo(6, 6);
    tab.lineTo(10, 1);
    tab.lineTo(24, 1);
    tab.lineTo(28, 6);
    tab.closeSubpath();
    p.fillPath(tab, kStroke);
    QPainterPath clip;
    clip.addRoundedRect(frame, 1, 1);
    p.setClipPath(clip);
    p.fillRect(QRectF(1, 5, 46, 4), kStroke);
}

void drawLetter(QPainter& p, const QString& letter, QPointF origin)
{
    p.setFont(letterFont());
    p.setPen(kStroke);
    p.drawText(QRectF(origin, QSizeF(14, 16)), Qt::AlignCenter, letter);
}

ZVDrawnImage draw(QSizeF size, const ZVDrawnImage::Painter& paint)
{
    return ZVDrawnImage::draw(size, paint, ZVDrawnImage::Origin::UpperLeft);
}

// The window split in two along `divider`, the panes named A and B (their letters at `a` and `b`).
ZVDrawnImage drawSplit(QLineF divider, QPointF a, QPointF b)
{
    return draw(QSizeF(48, 48), [=](QPainter& p) {
        drawWindowIcon(p);
        p.setPen(QPen(kStroke, 1));
        p.drawLine(divider);
        drawLetter(p, QStringLiteral("A"), a);
        drawLetter(p, QStringLiteral("B"), b);
    });
}

} // namespace

ZVDrawnImage pageLayoutSingleImage()
{
    static const ZVDrawnImage image = draw(QSizeF(28, 32), [](QPainter& p) { drawPageIcon(p, 0, 28); });
    return image;
}

ZVDrawnImage pageLayoutDoubleImage()
{
    static const ZVDrawnImage image = draw(QSizeF(48, 32), [](QPainter& p) {
        drawPageIcon(p, 0, 24);
        drawPageIcon(p, 24, 24);
    });
    return image;
}

ZVDrawnImage splitNoneImage()
{
    static const ZVDrawnImage image = draw(QSizeF(48, 48), [](QPainter& p) {
        drawWindowIcon(p);
        drawLetter(p, QStringLiteral("A"), QPointF(19, 17));
    });
    return image;
}

ZVDrawnImage splitHoriImage()
{
    static const ZVDrawnImage image = drawSplit(QLineF(24.5, 12, 24.5, 45), QPointF(8, 16), QPointF(29, 16));
    return image;
}

ZVDrawnImage splitVertImage()
{
    static const ZVDrawnImage image = drawSplit(QLineF(3, 27.5, 44, 27.5), QPointF(20, 9), QPointF(20, 27));
    return image;
}

} // namespace PDFLayoutImages
