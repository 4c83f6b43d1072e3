/*
 * Paints a button from a set of shown colours and moves those towards the normal or active set as
 * the state flips. Mouse events go through setOn to animateColor, which picks a target for each
 * part; animate then applies it at once or starts a property animation, whose steps come back
 * through setShown. Changing a target colour takes the same road through reapply. Layout is
 * separate: positionTitleAndImage derives both frames from the widget size, font, text and image.
 */
#include "FlatButton.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>

namespace {

// Indexed by Part, so the order must follow that enum. Each name must match a declared property,
// and it doubles as the object name by which a part's animation is found again.
const char* const partProperties[] = {"shownButtonColor", "shownBorderColor", "shownIconColor",
                                      "shownAlternateIconColor", "shownGlowColor"};

QSizeF logicalSize(const QPixmap& pixmap)
{
    // Device pixels become layout units: a 32-pixel image with a ratio of 2 is 16 wide.
    return pixmap.isNull() ? QSizeF() : QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
}

// The image's shape filled with `color`.
void drawSilhouette(QPainter& painter, const QPixmap& image, const QRectF& frame, const QColor& color)
{
    if (image.isNull() || !color.isValid() || color.alpha() == 0 || frame.isEmpty())
        return;
    QImage mask = image.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&mask);
    // SourceIn keeps the fill in proportion to the alpha already there, so the image gives its
    // shape and none of its own colours. A fully opaque image becomes a plain rectangle.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mask.rect(), color);
    tint.end();
    painter.drawImage(frame, mask);
}

} // namespace

FlatButton::FlatButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_glow(new QGraphicsDropShadowEffect(this))
{
    m_glow->setOffset(0, 0);
    m_glow->setBlurRadius(0);
    m_glow->setColor(Qt::transparent);
    // While disabled, the effect lets the button paint directly; setShown switches it on when
    // there is a glow to see.
    m_glow->setEnabled(false);
    setGraphicsEffect(m_glow);
    positionTitleAndImage();
}

void FlatButton::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    animateColor(on);
}

void FlatButton::setMomentary(bool momentary)
{
    m_momentary = momentary;
    // The mode has no part in choosing colours; this call gives a button that shows none yet its
    // first ones.
    animateColor(m_on);
}

void FlatButton::setGlowRadius(qreal radius)
{
    m_glowRadius = radius;
    m_glow->setBlurRadius(2 * std::max<qreal>(0, radius));
    animateColor(m_on);
}

void FlatButton::setGlowOpacity(float opacity)
{
    m_glowOpacity = opacity;
    animateColor(m_on);
}

void FlatButton::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void FlatButton::setBorderWidth(qreal width)
{
    m_borderWidth = width;
    update();
}

void FlatButton::reapply(QColor& field, const QColor& value)
{
    field = value;
    animateColor(m_on);
}

void FlatButton::setImage(const QPixmap& image)
{
    m_image = image;
    // The frame takes its size from this image alone; the alternate image is scaled into the same
    // frame.
    m_iconFrame.setSize(logicalSize(image));
    positionTitleAndImage();
}

void FlatButton::setAlternateImage(const QPixmap& image)
{
    m_alternateImage = image;
    positionTitleAndImage();
}

void FlatButton::setImagePosition(ImagePosition position)
{
    m_imagePosition = position;
    positionTitleAndImage();
}

void FlatButton::removeAnimations()
{
    // The background, border and glow jump to where they were going; the icons keep moving.
    for (Part part : {Background, Border, Glow}) {
        if (auto* running = findChild<QPropertyAnimation*>(partProperties[part], Qt::FindDirectChildrenOnly)) {
            // The end colour is copied out first because it goes with the deleted animation. The
            // part then rests at that colour, and a following animate starts from there.
            const QColor end = running->endValue().value<QColor>();
            delete running;
            setShown(part, end);
        }
    }
}

void FlatButton::animateColor(bool on)
{
    removeAnimations();
    // By default the active colours appear at once (0 seconds) and the normal ones fade in over
    // 0.1.
    const double seconds = on ? m_onAnimationDuration : m_offAnimationDuration;
    animate(Background, on ? m_activeButtonColor : m_buttonColor, seconds);
    animate(Border, on ? m_activeBorderColor : m_borderColor, seconds);
    // The title colour is not one of the animated parts, so it switches immediately.
    m_shownTitleColor = on ? m_activeTextColor : m_textColor;
    // With an alternate image the two icons cross-fade, one going transparent as the other
    // appears; without it the single icon changes colour.
    if (!m_alternateImage.isNull()) {
        animate(Icon, on ? QColor(Qt::transparent) : m_iconColor, seconds);
        animate(AlternateIcon, on ? m_activeIconColor : QColor(Qt::transparent), seconds);
    } else {
        animate(Icon, on ? m_activeIconColor : m_iconColor, seconds);
    }
    if (m_glowRadius > 0 && m_glowOpacity > 0)
        animate(Glow, on ? m_activeIconColor : QColor(Qt::transparent), seconds);
    update();
}

void FlatButton::animate(Part part, const QColor& to, double seconds)
{
    const char* property = partProperties[part];
    auto* running = findChild<QPropertyAnimation*>(property, Qt::FindDirectChildrenOnly);
    // The colour a part is moving to counts as its colour, so a repeated request adds nothing.
    const QColor current = running ? running->endValue().value<QColor>() : m_shown[part];
    if (current.isValid() && current == to)
        return;
    // The old animation must go before a new one takes its name, or the next lookup could find the
    // wrong one. An icon stopped midway keeps its present colour, which becomes the new start
    // value.
    delete running;
    ++m_startedAnimations;
    // An unset colour has nothing to fade from, and the negated test also sends a NaN duration
    // this way.
    if (!(seconds > 0) || !current.isValid()) {
        setShown(part, to);
        return;
    }
    auto* animation = new QPropertyAnimation(this, property, this);
    animation->setObjectName(property);
    animation->setStartValue(m_shown[part]);
    animation->setEndValue(to);
    animation->setDuration(int(std::lround(seconds * 1000)));
    // A finished animation is kept by default, so it stays a child of the button and its end value
    // goes on standing for the part's colour until the next change replaces it.
    animation->start();
}

void FlatButton::setShown(Part part, const QColor& color)
{
    m_shown[part] = color;
    if (part == Glow) {
        // The opacity scales a copy: an opaque glow colour at 0.5 reaches the effect half
        // transparent, while m_shown keeps the unscaled colour that animate compares and starts
        // from.
        QColor glow = color;
        glow.setAlphaF(glow.alphaF() * std::clamp(m_glowOpacity, 0.0f, 1.0f));
        m_glow->setColor(glow);
        m_glow->setEnabled(glow.alpha() > 0 && m_glowRadius > 0);
    }
    update();
}

void FlatButton::positionTitleAndImage()
{
    const QSizeF title = QFontMetricsF(font()).size(Qt::TextSingleLine, text());
    const qreal tw = title.width();
    const qreal th = title.height();
    const qreal iw = m_iconFrame.width();
    const qreal ih = m_iconFrame.height();
    const qreal W = width();
    const qreal H = height();
    // A third of the space left over: in a width of 100, an icon of 16 and a title of 45 leave 39,
    // so h is 13. With ImageLeft the icon then starts at 13 and the title at 100 - 45 - 6 = 49.
    const qreal h = std::round((W - (iw + tw)) / 3);
    const qreal v = std::round((H - (ih + th)) / 3);
    // Positions without a case below keep the icon's present corner and centre the title.
    QPointF icon = m_iconFrame.topLeft();
    QPointF titleOrigin(std::round((W - tw) / 2), std::round((H - th) / 2));
    switch (m_imagePosition) {
    case ImageLeft:
        icon = {h, std::round((H - ih) / 2)};
        titleOrigin = {W - tw - 6, std::round((H - th) / 2)};
        break;
    case ImageRight:
        icon = {W - iw - h, std::round((H - ih) / 2)};
        titleOrigin = {2, std::round((H - th) / 2)};
        break;
    case ImageBelow:
        icon = {std::round((W - iw) / 2), H - v - ih};
        titleOrigin = {std::round((W - tw) / 2), 2};
        break;
    case ImageAbove:
        icon = {std::round((W - iw) / 2), v};
        titleOrigin = {std::round((W - tw) / 2), H - th - 2};
        break;
    default:
        break;
    }
    m_iconFrame = QRectF(icon, QSizeF(iw, ih));
    m_titleFrame = QRectF(titleOrigin, title);
    update();
}

QRectF FlatButton::iconFrame()
{
    // Recomputed on reading because a new text set through the base class does not trigger a
    // layout here.
    positionTitleAndImage();
    return m_iconFrame;
}

QRectF FlatButton::titleFrame()
{
    positionTitleAndImage();
    return m_titleFrame;
}

QSize FlatButton::sizeHint() const
{
    const QSizeF title = QFontMetricsF(font()).size(Qt::TextSingleLine, text());
    const QSizeF icon = logicalSize(m_image);
    // A title of 40 by 16 beside an icon of 16 by 16 asks for 80 by 28.
    return QSize(int(std::ceil(title.width() + icon.width() + 24)),
                 int(std::ceil(std::max(title.height(), icon.height()) + 12)));
}

void FlatButton::paintEvent(QPaintEvent*)
{
    positionTitleAndImage();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    // A stroke lies half on each side of its outline, so the outline moves in by half the border
    // width to keep the border within the widget.
    const qreal inset = m_borderWidth / 2;
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath outline;
    outline.addRoundedRect(frame, m_cornerRadius, m_cornerRadius);
    if (m_shown[Background].isValid())
        painter.fillPath(outline, m_shown[Background]);
    if (m_shown[Border].isValid() && m_borderWidth > 0) {
        painter.setPen(QPen(m_shown[Border], m_borderWidth));
        painter.drawPath(outline);
    }
    drawSilhouette(painter, m_image, m_iconFrame, m_shown[Icon]);
    drawSilhouette(painter, m_alternateImage, m_iconFrame, m_shown[AlternateIcon]);
    if (m_shownTitleColor.isValid() && !text().isEmpty()) {
        painter.setPen(m_shownTitleColor);
        painter.setFont(font());
        painter.drawText(m_titleFrame, Qt::AlignLeft | Qt::AlignTop, text());
    }
}

void FlatButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    positionTitleAndImage();
}

void FlatButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // A new font changes the title's size and so the layout; enabling or disabling changes just
    // the opacity.
    if (event->type() == QEvent::FontChange)
        positionTitleAndImage();
    else if (event->type() == QEvent::EnabledChange)
        update();
}

void FlatButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        // An ignored press is passed on to the parent widget.
        event->ignore();
        return;
    }
    m_mouseDown = true;
    flip();
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseDown || event->button() != Qt::LeftButton)
        return;
    m_mouseDown = false;
    if (m_momentary)
        flip();
    // The signal carries the state after any flip. A momentary button that was off before the
    // pointer came in goes on, off with the press, on with the release, and sends true.
    emit clicked(m_on);
}

void FlatButton::enterEvent(QEnterEvent*)
{
    flip();
}

void FlatButton::leaveEvent(QEvent*)
{
    // This flips whatever state there is instead of setting one, so the result depends on what
    // came before: a non-momentary button that was off goes on when entered, off when pressed, and
    // stays on after the pointer leaves.
    flip();
    // A release arriving after this sends no click.
    m_mouseDown = false;
}

QColor FlatButton::tintedColor(const QColor& color)
{
    const QColor hsv = color.isValid() ? color.toHsv() : QColor();
    // Qt reports a hue of -1 for greys, which fromHsvF would reject, so it is raised to 0. An
    // invalid colour counts as black with zero alpha, and its result is fully transparent.
    const float hue = hsv.isValid() ? std::max(0.0f, hsv.hsvHueF()) : 0.0f;
    const float saturation = hsv.isValid() ? hsv.hsvSaturationF() : 0.0f;
    const float brightness = hsv.isValid() ? hsv.valueF() : 0.0f;
    const float alpha = hsv.isValid() ? hsv.alphaF() : 0.0f;
    return QColor::fromHsvF(hue, saturation, brightness == 0.0f ? 0.2f : brightness * 0.8f, alpha);
}
