/*
 * Draws a page's thumbnail with its bookmark ribbon and finds the annotation under a point. The
 * ribbon's geometry depends only on a scale and a size, so the thumbnail passes its own pixel size
 * in place of the page's. That geometry has y pointing up, so the painter is flipped before the
 * ribbon is filled.
 */
#include "document/ZVPage.h"

#include "annotations/ZVAnnotationKinds.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "theme/ZVThemeProvider.h"

#include <QPainter>
#include <QUuid>

#include <cmath>

QString ZVPage::uuid()
{
    if (m_uuid.isEmpty())
        m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return m_uuid;
}

QRectF ZVPage::bookmarkIndicatorHotArea(qreal scale, QSizeF pageSize)
{
    // At scale 1 the area is 70 x 60; the constant parts keep a tiny ribbon easy to reach.
    const qreal w = 20 * scale + 50;
    const qreal h = 40 * scale + 20;
    return QRectF(pageSize.width() - w, pageSize.height() - h, w, h);
}

QPainterPath ZVPage::createBookmarkIndicatorPath(qreal scale, QSizeF pageSize)
{
    const qreal w = 20 * scale;
    const qreal h = 40 * scale;
    QPainterPath path;
    // With y up these first points are the lower edge, so the notch cuts into the ribbon's tail.
    path.moveTo(0, 0);
    path.lineTo(w / 2, h / 3);
    path.lineTo(w, 0);
    path.lineTo(w, h);
    path.lineTo(0, h);
    path.lineTo(0, 0);
    path.translate(pageSize.width() - w - 10, pageSize.height() - h);
    return path;
}

QImage ZVPage::thumbnail(QSize size, PDFDisplayBox box) const
{
    const QImage base = thumbnailOfSize(size, box);
    if (base.isNull())
        return {};
    const QSize s = base.size();
    ZVTheme* theme = ZVThemeProvider::current();

    QImage image(s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), s), theme->pageBackgroundColor());
    painter.drawImage(QPoint(0, 0), base);

    if (m_isBookmarked) {
        QSizeF pageSize = boundsForBox(box).size();
        // A quarter turn swaps the sides: a 600 x 800 box counts as 800 x 600, and a 160 x 120
        // thumbnail of it gives scale 0.2.
        if (rotation() % 180 == 90)
            pageSize.transpose();
        qreal scale = s.width() / pageSize.width();
        const qreal byHeight = s.height() / pageSize.height();
        // The smaller ratio wins; NaN (0 / 0) needs its own test, as comparing with it is false.
        if (std::isnan(scale) || byHeight < scale)
            scale = byHeight;
        if (std::isfinite(scale) && scale > 0) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            // The ribbon is drawn in page orientation (y up).
            painter.translate(0, s.height());
            painter.scale(1, -1);
            painter.fillPath(createBookmarkIndicatorPath(scale, QSizeF(s)), theme->secondaryColor());
            painter.restore();
        }
    }

    // The half-pixel inset centres the one-pixel pen on the outermost pixels, so no part of the
    // frame is cut off.
    painter.setPen(QPen(theme->secondaryBorderColor(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, s.width() - 1.0, s.height() - 1.0));
    painter.end();
    return image;
}

std::shared_ptr<PDFAnnotation> ZVPage::annotationAtPoint(QPointF point) const
{
    // Each kind is hit where it is drawn: a line near its segment, a circle inside its ellipse,
    // ink near a stroke; an annotation the file keeps off the screen is not there to be hit.
    const auto hit = [point](const std::shared_ptr<PDFAnnotation>& annotation) {
        return annotation && !annotation->isHiddenInFile() && YExtensions::hitTest(*annotation, point);
    };
    const auto& all = annotations();
    // Backwards, because later annotations lie over earlier ones.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (*it && (*it)->shouldDisplay() && hit(*it))
            return *it;
    }
    for (const auto& annotation : all) {
        if (annotation && !annotation->shouldDisplay() && hit(annotation))
            return annotation;
    }
    return nullptr;
}
