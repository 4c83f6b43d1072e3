#include "ZVButton.h"

#include "ZVWindowTracker.h"

#include "VQImage.h"
#include "VQNotificationCenter.h"
#include "theme/ZVThemeProvider.h"

#include <QKeyEvent>
#include <QPainter>

ZVButton::ZVButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_tracker(std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) {
        const QString name = QString::fromLatin1(Global_ThemeDidChange);
        if (!window) {
            VQNotificationCenter::removeObserver(this, name, nullptr);
            return;
        }
        VQNotificationCenter::addObserver(this, &ZVButton::onThemeChanged, name, nullptr);
        updateImages();
    }))
{
    // Reached from the keyboard, while a click leaves the keyboard where it was (on the page).
    setFocusPolicy(Qt::TabFocus);
}

void ZVButton::setImage(const QPixmap& image)
{
    m_rawImage = image;
    updateImages();
}

void ZVButton::onThemeChanged(const Notification&)
{
    updateImages();
}

void ZVButton::updateImages()
{
    if (!m_alternateTitle.isEmpty()) {
        setToolTip(m_alternateTitle);
        m_alternateTitle.clear();
    }
    if (toolTip().isEmpty() && !text().isEmpty())
        setToolTip(text());
    if (accessibleName().isEmpty() && text().isEmpty() && !toolTip().isEmpty())
        setAccessibleName(toolTip());
    if (m_canToggle)
        setCheckable(true);

    if (m_rawImage.isNull()) {
        m_image = {};
        m_alternateImage = {};
    } else if (m_tintColor.isValid() && m_alternateTintColor.isValid()) {
        m_image = vq_imageTintedWith(m_rawImage, m_tintColor);
        m_alternateImage = vq_imageTintedWith(m_image, m_alternateTintColor);
    } else {
        ZVTheme* theme = ZVThemeProvider::current();
        // Raw images are drawn as shapes (in any grey) to be shown in the theme's text colour:
        // opaque white on dark themes, the label colour on light ones.
        m_image = vq_imageTintedWith(m_rawImage, theme->isDark() ? QColor(Qt::white) : theme->labelColor());
        m_alternateImage = vq_imageTintedWith(m_image, theme->primaryColor());
    }
    updateGeometry();
    update();
}

bool ZVButton::showsAlternateImage() const
{
    return (m_hovered && isEnabled()) || (isChecked() && m_canToggle);
}

QSize ZVButton::sizeHint() const
{
    if (m_image.isNull())
        return QSize(16, 16);
    return (QSizeF(m_image.size()) / m_image.devicePixelRatio()).toSize();
}

void ZVButton::paintEvent(QPaintEvent*)
{
    const QPixmap& shown = showsAlternateImage() ? m_alternateImage : m_image;
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A command that does not apply now must look so, or users click it in vain.
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    // At its own size when it fits, else scaled down to fit, keeping its proportions; centred.
    const QSizeF natural = QSizeF(shown.size()) / shown.devicePixelRatio();
    QSizeF size = natural;
    if (size.width() > width() || size.height() > height())
        size = natural.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawPixmap(target, shown, QRectF(shown.rect()));
    // The button has no bezel to light: the keyboard's place is a ring in the selection colour.
    if (hasFocus()) {
        painter.setOpacity(1.0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void ZVButton::keyPressEvent(QKeyEvent* event)
{
    // Return presses a focused button as Space does: the one key every button takes on this
    // desktop, and the one a picker's button is expected to open it with.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ZVButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void ZVButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

ZVButton::~ZVButton() = default;
