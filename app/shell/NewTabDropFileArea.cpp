/*
 * Paints the start tab's drop hint back to front: frame, circles, then text. Theme, sizes and
 * positions are worked out afresh on each paint, so a repaint is enough to follow a resize or
 * theme switch.
 */
#include "shell/NewTabDropFileArea.h"

#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QPainter>

namespace {

// A rectangle of `size` centred in `container`, its offsets rounded down.
QRectF centredRect(const QSizeF& size, const QRectF& container)
{
    // A `size` larger than the container gives negative offsets: 600 in 501 starts at -50 and
    // overhangs both sides.
    return QRectF(QPointF(container.x() + std::floor((container.width() - size.width()) / 2),
                          container.y() + std::floor((container.height() - size.height()) / 2)),
                  size);
}

} // namespace

NewTabDropFileArea::NewTabDropFileArea(QWidget* parent)
    : ZVView(parent)
{
    // The hint is painted, not held by a label, so assistive tools need it as a name.
    setAccessibleName(kHintText);
}

void NewTabDropFileArea::paintEvent(QPaintEvent*)
{
    const ZVTheme* theme = ZVThemeProvider::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();

    // A one-device-pixel dashed frame: a cosmetic pen, dashes counted in pixels.
    QPen frame(theme->borderColor(), 0);
    frame.setDashPattern({10, 4});
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    // Centres the line on a device pixel, so antialiasing doesn't smear it over two: the inset is
    // 1.5 at ratio 1, 1.25 at ratio 2.
    const qreal half = 0.5 / devicePixelRatioF();
    painter.drawRoundedRect(bounds.adjusted(1 + half, 1 + half, -1 - half, -1 - half), 2, 2);

    // Keeps circles wider or taller than the view off the frame.
    painter.setClipRect(bounds.adjusted(3, 3, -3, -3));
    // Must not exceed the smallest `white`, or the colour component turns negative; 0.85 becomes
    // 0.15 here.
    const qreal darken = theme->isDark() ? 0.7 : 0.0;
    const struct {
        qreal diameter;
        qreal white;
    } circles[] = {{600, 0.92}, {400, 0.88}, {200, 0.85}};
    painter.setPen(Qt::NoPen);
    // Largest first, as each circle is painted over the one before.
    for (const auto& circle : circles) {
        const qreal w = circle.white - darken;
        painter.setBrush(QColor::fromRgbF(w, w, w, 0.9));
        painter.drawEllipse(centredRect(QSizeF(circle.diameter, circle.diameter), bounds));
    }

    QFont font = this->font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(theme->secondaryLabelColor());
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, kHintText);
    painter.drawText(centredRect(textSize, bounds), Qt::AlignCenter, kHintText);
}
