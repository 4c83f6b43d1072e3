/*
 * Draws small badges on demand and keeps them in members, where a null image means "not drawn
 * yet". Each getter fills its own member from the current theme if it is null, then returns it.
 * The notification sent before a theme change sets all the members back to null, so the getters
 * need no record of which theme an icon was drawn for.
 */
#include "ZVCommonImageProvider.h"

#include "VQNotificationCenter.h"
#include "graphics/ZVPickerImages.h"
#include "theme/ZVThemeProvider.h"

#include <QFont>
#include <QPainter>

namespace {

// Paints the disc first and the letter over it. The disc is 15 points wide at (1, 1), which leaves
// a one-point margin on every side of the 17-point canvas.
ZVDrawnImage paneBadge(const QColor& fill, const QString& letter)
{
    return ZVDrawnImage::draw(
        QSizeF(17, 17),
        [&](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(QRectF(1, 1, 15, 15));
            QFont font;
            font.setPixelSize(11);
            painter.setFont(font);
            // The disc was filled with no pen, and text is drawn with the pen, so without this the
            // letter would not appear.
            painter.setPen(Qt::white);
            // The letter sits in a 13-point square from (5, 1.5), a little right of the middle
            // of the disc, as in the artwork this follows.
            painter.drawText(QRectF(5, 1.5, 13, 13), Qt::AlignLeft | Qt::AlignTop, letter);
        },
        ZVDrawnImage::Origin::UpperLeft);
}

// Makes one bitmap for each standard pixel ratio, all standing for the same 14 x 14 point size.
ZVDrawnImage checkBadge(const QColor& color, bool checked)
{
    QList<QImage> bitmaps;
    for (qreal ratio : ZVDrawnImage::standardRatios())
        bitmaps << ZVCreateCheckBadgeImage(color, checked, ratio);
    return ZVDrawnImage(QSizeF(14, 14), bitmaps);
}

// The getters use the result without a null check, so a theme must be current before a themed icon
// is asked for.
ZVTheme* theme()
{
    return ZVThemeProvider::current();
}

} // namespace

ZVCommonImageProvider* ZVCommonImageProvider::shared()
{
    // Held by a pointer that is never deleted, so no destructor runs during static teardown at
    // exit.
    static ZVCommonImageProvider* provider = new ZVCommonImageProvider;
    return provider;
}

ZVCommonImageProvider::ZVCommonImageProvider()
{
    VQNotificationCenter::addObserver(this, &ZVCommonImageProvider::dropIcons,
                                      QString::fromLatin1(Global_ThemeWillChange), nullptr);
    dropIcons();
}

void ZVCommonImageProvider::dropIcons()
{
    m_primaryIndicatorOnStateIcon = {};
    m_primaryIndicatorOffStateIcon = {};
    m_secondaryIndicatorOnStateIcon = {};
    m_secondaryIndicatorOffStateIcon = {};
    m_enabledMarkIcon = {};
    m_disabledMarkIcon = {};
}

ZVDrawnImage ZVCommonImageProvider::primaryIndicatorOnStateIcon()
{
    if (m_primaryIndicatorOnStateIcon.isNull())
        m_primaryIndicatorOnStateIcon = paneBadge(theme()->primaryColor(), QStringLiteral("A"));
    return m_primaryIndicatorOnStateIcon;
}

ZVDrawnImage ZVCommonImageProvider::primaryIndicatorOffStateIcon()
{
    if (m_primaryIndicatorOffStateIcon.isNull())
        m_primaryIndicatorOffStateIcon = paneBadge(theme()->disabledControlColor(), QStringLiteral("A"));
    return m_primaryIndicatorOffStateIcon;
}

ZVDrawnImage ZVCommonImageProvider::secondaryIndicatorOnStateIcon()
{
    if (m_secondaryIndicatorOnStateIcon.isNull()) {
        ZVTheme* current = theme();
        const QColor fill = current->isDark() ? current->primaryColor() : current->secondaryColor();
        m_secondaryIndicatorOnStateIcon = paneBadge(fill, QStringLiteral("B"));
    }
    return m_secondaryIndicatorOnStateIcon;
}

ZVDrawnImage ZVCommonImageProvider::secondaryIndicatorOffStateIcon()
{
    if (m_secondaryIndicatorOffStateIcon.isNull())
        m_secondaryIndicatorOffStateIcon = paneBadge(theme()->disabledControlColor(), QStringLiteral("B"));
    return m_secondaryIndicatorOffStateIcon;
}

ZVDrawnImage ZVCommonImageProvider::enabledMarkIcon()
{
    if (m_enabledMarkIcon.isNull())
        m_enabledMarkIcon = checkBadge(theme()->primaryColor(), true);
    return m_enabledMarkIcon;
}

ZVDrawnImage ZVCommonImageProvider::disabledMarkIcon()
{
    // The grey is fixed, so a redraw after a theme change gives the same colour again.
    if (m_disabledMarkIcon.isNull())
        m_disabledMarkIcon = checkBadge(QColor(192, 192, 192), false);
    return m_disabledMarkIcon;
}
