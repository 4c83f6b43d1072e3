#include "shell/bars/BarImages.h"

#include "graphics/ZVNamedImages.h"
#include "graphics/ZVTypeIconImages.h"
#include "support/ZVPathHelpers.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

using YExtensions::polygon;

constexpr qreal kRatio = 2.0;
constexpr int kSide = 18;

void draw(BarImage image, QPainter& p)
{
    const QPen thin(Qt::black, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen thick(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(thin);
    p.setBrush(Qt::NoBrush);
    switch (image) {
    case BarImage::sidebar:
        p.drawRoundedRect(QRectF(2, 3.5, 14, 11), 1.5, 1.5);
        p.fillRect(QRectF(2.5, 4, 4.5, 10), Qt::black);
        break;
    case BarImage::annotate: // a pencil over a line
        p.setBrush(Qt::black);
        p.drawPath(polygon({{4, 12}, {12, 4}, {14, 6}, {6, 14}, {3.5, 14.5}}));
        p.drawLine(QPointF(3, 16.5), QPointF(15, 16.5));
        break;
    case BarImage::pages:
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                p.drawRect(QRectF(2.5 + column * 7, 2.5 + row * 7, 5.5, 5.5));
        break;
    case BarImage::layout:
        p.drawRect(QRectF(2, 3.5, 6, 11));
        p.drawRect(QRectF(10, 3.5, 6, 11));
        break;
    case BarImage::zoom:
        p.drawEllipse(QRectF(2.5, 2.5, 10, 10));
        p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
        p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
        p.setPen(thick);
        p.drawLine(QPointF(11.5, 11.5), QPointF(15.5, 15.5));
        break;
    case BarImage::share:
        p.drawPolyline(QPolygonF({{6, 7}, {4, 7}, {4, 16}, {14, 16}, {14, 7}, {12, 7}}));
        p.drawLine(QPointF(9, 2), QPointF(9, 11));
        p.drawPolyline(QPolygonF({{6, 5}, {9, 2}, {12, 5}}));
        break;
    case BarImage::print:
        p.drawRect(QRectF(5, 2.5, 8, 4));
        p.drawRoundedRect(QRectF(2.5, 6.5, 13, 7), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 10.5, 8, 5));
        break;
    case BarImage::theme: // a disc half filled
        p.drawEllipse(QRectF(2.5, 2.5, 13, 13));
        p.setBrush(Qt::black);
        p.drawPie(QRectF(2.5, 2.5, 13, 13), 90 * 16, 180 * 16);
        break;
    case BarImage::select: // the arrow pointer
        p.setBrush(Qt::black);
        p.drawPath(polygon({{5, 2}, {5, 15}, {8, 12}, {10.5, 16.5}, {12.5, 15.5}, {10, 11}, {14, 11}}));
        break;
    case BarImage::font: {
        QFont font = p.font();
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, QStringLiteral("Aa"));
        break;
    }
    case BarImage::colour:
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(3, 3, 12, 12));
        break;
    case BarImage::lineAspect:
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(Qt::black, 1.0 + i, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(2.5, 4.5 + i * 4.5), QPointF(15.5, 4.5 + i * 4.5));
        }
        break;
    case BarImage::openDocument: // a folder
        p.drawPath(polygon({{2, 5}, {7, 5}, {8.5, 6.5}, {16, 6.5}, {16, 14.5}, {2, 14.5}}));
        break;
    }
}

} // namespace

QPixmap barImage(BarImage image)
{
    // Drawn once: every new tab's bars ask for them, and one pixmap (by its identity) also lets
    // the buttons' tints of it be kept.
    static QHash<int, QPixmap> drawn;
    // Pixmaps go before the application that made them.
    [[maybe_unused]] static const bool clearedAtExit = (qAddPostRoutine([] { drawn.clear(); }), true);
    if (const auto found = drawn.constFind(int(image)); found != drawn.constEnd())
        return *found;
    QPixmap pixmap(int(kSide * kRatio), int(kSide * kRatio));
    pixmap.setDevicePixelRatio(kRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(image, painter);
    painter.end();
    drawn.insert(int(image), pixmap);
    return pixmap;
}

QPixmap annotationToolImage(const QString& type)
{
    ZVRegisterTypeIconImages();
    QPixmap pixmap = ZVNamedImages::imageNamed(QStringLiteral("Ann_%1_18pt").arg(type)).pixmap(kRatio);
    pixmap.setDevicePixelRatio(kRatio);
    return pixmap;
}
