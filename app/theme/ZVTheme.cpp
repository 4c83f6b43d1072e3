#include "theme/ZVTheme.h"

#include "theme/ZVThemeProvider.h"

#include "tabwin/TabWindowController.h"
#include "tabwin/VQTheme.h"

#include <QMainWindow>

namespace {

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

QColor white(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

// The desktop's named colours as a light appearance shows them. The day themes draw light
// backgrounds whatever the desktop's own palette is, so text colours must not follow a dark
// desktop palette; the night theme sets its own.
QColor systemLabelColor() { return QColor::fromRgbF(0, 0, 0, 0.85f); }
QColor systemTertiaryLabelColor() { return QColor::fromRgbF(0, 0, 0, 0.26f); }
QColor systemQuaternaryLabelColor() { return QColor::fromRgbF(0, 0, 0, 0.10f); }
QColor systemSecondarySelectedControlColor() { return rgb(220, 220, 220); }

} // namespace

ZVTheme::ZVTheme(int id, VQTheme* windowTheme)
    : m_id(id)
    , m_windowTheme(windowTheme)
{
    ZVThemeProvider::registerTheme(this);

    m_primaryColor = rgb(58, 123, 226);
    m_secondaryColor = rgb(64, 166, 255);
    m_primaryButtonBackgroundColor = white(0.5);
    m_secondaryButtonBackgroundColor = white(0.6);
    m_pageBackgroundColor = white(1.0);
    m_borderColor = windowTheme ? windowTheme->tabStripBottomLineColor() : white(0.75);
    m_secondaryBorderColor = white(0.8);
    m_selectedBackgroundColor = m_primaryColor;
    m_secondarySelectedBackgroundColor = systemSecondarySelectedControlColor();
    m_selectedBackgroundTintColor = m_secondaryColor;
    m_selectedTextColor = white(1.0);
    m_secondarySelectedTextColor = systemSecondarySelectedControlColor();
    m_disabledControlColor = rgb(192, 192, 192);
    m_contentViewBackgroundColor = white(237.0 / 255.0);
    m_textFieldBackgroundColor = white(1.0);
    m_tableViewBackgroundColor = m_contentViewBackgroundColor;
    m_tableRowViewBackgroundColor = white(1.0);
    m_tableViewGroupBackgroundColor = m_tableViewBackgroundColor;
    m_toolbarBackgroundColor = windowTheme ? windowTheme->toolbarBackgroundColor() : white(0.96);
    m_labelColor = systemLabelColor();
    m_secondaryLabelColor = white(66.0 / 255.0);
    m_tertiaryLabelColor = systemTertiaryLabelColor();
    m_quaternaryLabelColor = systemQuaternaryLabelColor();
    m_paneDividerPrimaryColor = m_tableViewBackgroundColor;
    m_paneDividerSecondaryColor = windowTheme ? windowTheme->windowBackgroundColor() : white(0.88);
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
