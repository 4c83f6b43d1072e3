#include "tabwin/VQThemeProvider.h"

#include <QCoreApplication>

VQThemeProvider* VQThemeProvider::sharedInstance()
{
    static VQThemeProvider* provider = new VQThemeProvider; // lives for the whole run
    return provider;
}

VQThemeProvider::VQThemeProvider()
    : m_day(new VQTheme)
    , m_night(new VQTheme)
{
    VQTheme& day = *m_day;
    day.m_name = QStringLiteral("day");
    day.m_tabStripBottomLineColor = QColor(192, 192, 192);
    day.m_toolbarBackgroundColor = QColor(246, 246, 246);
    day.m_windowBackgroundColor = QColor(226, 226, 226);
    day.m_tabStripBackgroundColor = QColor(222, 222, 222);
    day.m_selectedTabBackgroundColor = day.m_toolbarBackgroundColor;
    day.m_tabTitleColor = QColor(38, 38, 38);

    VQTheme& night = *m_night;
    night.m_name = QStringLiteral("night");
    night.m_isDark = true;
    night.m_tabStripBottomLineColor = QColor(18, 18, 18);
    night.m_toolbarBackgroundColor = QColor(54, 54, 56);
    night.m_windowBackgroundColor = QColor(34, 34, 36);
    night.m_tabStripBackgroundColor = QColor(30, 30, 32);
    night.m_selectedTabBackgroundColor = night.m_toolbarBackgroundColor;
    night.m_tabTitleColor = QColor(226, 226, 226);

    m_current = m_day.get();
    // Only the main thread's application may own it; without one it simply has no thread affinity.
    if (auto* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

VQThemeProvider::~VQThemeProvider() = default;

void VQThemeProvider::setCurrent(VQTheme* theme)
{
    if (theme != m_day.get() && theme != m_night.get())
        return;
    m_current = theme;
    emit currentChanged(theme);
}
