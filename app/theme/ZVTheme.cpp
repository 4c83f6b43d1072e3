#include "theme/ZVTheme.h"

#include "theme/ZVThemeProvider.h"

#include "theme/CalibratedColour.h"

#include "tabwin/TabWindowController.h"
#include "tabwin/VQTheme.h"

#include <QMainWindow>

namespace {

// The desktop's named colours as a light appearance shows them. The day themes draw light
// backgrounds whatever the desktop's own palette is, so text colours must not follow a dark
// desktop palette; the night theme sets its own.
QColor systemLabelColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.85f);
}
QColor systemTertiaryLabelColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.26f);
}
QColor systemQuaternaryLabelColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.10f);
}
QColor systemSecondarySelectedControlColor()
{
    return calibratedRGB(220, 220, 220);
}

} // namespace

ZVTheme::ZVTheme(int id, VQTheme* windowTheme)
    : m_id(id)
    , m_windowTheme(windowTheme)
{
    ZVThemeProvider::registerTheme(this);

    m_primaryColor = calibratedRGB(58, 123, 226);
    m_secondaryColor = calibratedRGB(64, 166, 255);
    m_primaryButtonBackgroundColor = calibratedWhite(0.5);
    m_secondaryButtonBackgroundColor = calibratedWhite(0.6);
    m_pageBackgroundColor = calibratedWhite(1.0);
    m_borderColor = windowTheme ? windowTheme->tabStripBottomLineColor() : calibratedWhite(0.75);
    m_secondaryBorderColor = calibratedWhite(0.8);
    m_selectedBackgroundColor = m_primaryColor;
    m_secondarySelectedBackgroundColor = systemSecondarySelectedControlColor();
    m_selectedBackgroundTintColor = m_secondaryColor;
    m_selectedTextColor = calibratedWhite(1.0);
    m_secondarySelectedTextColor = systemSecondarySelectedControlColor();
    m_disabledControlColor = calibratedRGB(192, 192, 192);
    m_contentViewBackgroundColor = calibratedWhite(237.0 / 255.0);
    m_textFieldBackgroundColor = calibratedWhite(1.0);
    m_tableViewBackgroundColor = m_contentViewBackgroundColor;
    m_tableRowViewBackgroundColor = calibratedWhite(1.0);
    m_tableViewGroupBackgroundColor = m_tableViewBackgroundColor;
    m_toolbarBackgroundColor = windowTheme ? windowTheme->toolbarBackgroundColor() : calibratedWhite(0.96);
    m_labelColor = systemLabelColor();
    m_secondaryLabelColor = calibratedWhite(66.0 / 255.0);
    m_tertiaryLabelColor = systemTertiaryLabelColor();
    m_quaternaryLabelColor = systemQuaternaryLabelColor();
    m_paneDividerPrimaryColor = m_tableViewBackgroundColor;
    m_paneDividerSecondaryColor = windowTheme ? windowTheme->windowBackgroundColor() : calibratedWhite(0.88);
}

double ZVTheme::lineWidth() const
{
    TabWindowController* front = TabWindowController::main();
    QMainWindow* window = front ? front->window() : nullptr;
    QWidget* content = window ? window->centralWidget() : nullptr;
    if (!content)
        return 1.0;
    const double ratio = content->devicePixelRatioF();
    return ratio > 0 ? 1.0 / ratio : 1.0;
}
