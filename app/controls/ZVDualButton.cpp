/*
 * Paints a button in two parts from a table of looks. Pointer events and the button's own down
 * state give the current state; style, state, enabled flag and theme then select a look, and
 * painting only carries that look out. Nothing of the look is stored, so a change of state needs
 * no more than a repaint. Measuring and painting share one title font.
 */
#include "ZVDualButton.h"

#include "VQImage.h"
#include "support/ZVGeometry.h"
#include "theme/ZVThemeProvider.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor white(qreal level, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

// A theme's button roles are greys: the same grey level, with the given alpha.
QColor grey(const QColor& role, qreal alpha)
{
    // Only the role's lightness is kept: a role of (128, 128, 128) gives a level of about 0.5, and
    // any hue or alpha of its own is lost.
    return white(role.lightnessF(), alpha);
}

// Used by both the size hint and the painting; a different font in either would make the reserved
// width wrong for the title.
QFont titleFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

} // namespace

ZVDualButton::ZVDualButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

void ZVDualButton::setStyle(int style)
{
    m_style = style;
    update();
}

void ZVDualButton::setImage(const QPixmap& image)
{
    // Both versions are tinted from the image passed in, not from each other. The near-white one
    // is the alternate image, though it is the one most looks show.
    m_alternateImage = vq_imageTintedWith(image, white(0.98));
    m_image = vq_imageTintedWith(image, white(0.33));
    update();
}

// Pressed is tested first, so it wins while the pointer is also over the button.
ZVDualButton::State ZVDualButton::currentState() const
{
    if (isDown())
        return State::Pressed;
    if (m_hovered && isEnabled())
        return State::Hover;
    return State::Rest;
}

ZVDualButton::Look ZVDualButton::lookFor(int style, State state, bool enabled, const ZVTheme& theme)
{
    // Reaches only the fills made with grey(): a disabled style 0 button at rest has both fills at
    // 0.3 alpha, while its title stays opaque.
    const qreal alpha = enabled ? 1.0 : 0.3;
    const QColor platformWhite(Qt::white);
    switch (style) {
    case 1:
        switch (state) {
        case State::Pressed:
            return {white(0.6), white(0.5), false, platformWhite};
        case State::Hover:
            return {theme.primaryColor(), theme.secondaryColor(), false, platformWhite};
        case State::Rest:
            return {theme.primaryColor(), theme.isDark() ? white(0.4) : white(0.82), false,
                    theme.isDark() ? white(1.0) : white(0.2)};
        }
        break;
    case 2:
        switch (state) {
        case State::Pressed:
            return {white(0.6), white(0.5), false, platformWhite};
        case State::Hover:
            return {theme.primaryColor(), grey(theme.secondaryButtonBackgroundColor(), alpha), false, platformWhite};
        case State::Rest:
            return {theme.primaryColor(), theme.secondaryColor(), false, platformWhite};
        }
        break;
    default:
        break;
    }
    // Style 0 and unknown styles arrive here; the resting look is returned after the switch.
    switch (state) {
    case State::Pressed:
        return {white(0.9), white(0.7), true, white(0.1)};
    case State::Hover:
        return {theme.primaryColor(), theme.secondaryColor(), false, white(1.0)};
    case State::Rest:
        break;
    }
    return {grey(theme.secondaryButtonBackgroundColor(), alpha), grey(theme.primaryButtonBackgroundColor(), alpha),
            false, white(1.0)};
}

QSize ZVDualButton::sizeHint() const
{
    const QSizeF title = QFontMetricsF(titleFont()).size(Qt::TextSingleLine, text());
    // A title 60.4 points wide gives 32 + 60.4 + 24 = 116.4, cut to 116, which leaves about 12
    // points on each side of the title.
    return QSize(int(squareWidth + title.width() + 24), 32);
}

void ZVDualButton::paintEvent(QPaintEvent*)
{
    const Look look = lookFor(m_style, currentState(), isEnabled(), *ZVThemeProvider::current());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 2.0, 2.0);
    // The two fills below are plain rectangles; this clip is what rounds the outer corners.
    painter.setClipPath(outline);
    painter.fillRect(QRectF(0, 0, squareWidth, h), look.square);
    const QRectF titleArea(squareWidth, 0, w - squareWidth, h);
    painter.fillRect(titleArea, look.titleArea);

    const QPixmap& shown = look.darkImage ? m_image : m_alternateImage;
    if (!shown.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The left inset of 7 is (32 - 18) / 2, which centres the image in the square. The whole
        // pixmap is stretched to 18 x 18, so one that is not square would be distorted.
        painter.drawPixmap(QRectF(7.0, (h - imageSide) * 0.5, imageSide, imageSide), shown, QRectF(shown.rect()));
    }

    painter.setFont(titleFont());
    painter.setPen(look.title);
    const QSizeF size = QFontMetricsF(painter.font()).size(Qt::TextSingleLine, text());
    painter.drawText(ZVCenterRectInRect(QRectF(QPointF(0, 0), size), titleArea), Qt::AlignCenter, text());
}

void ZVDualButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void ZVDualButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}
