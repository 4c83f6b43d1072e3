#pragma once

#include <QColor>
#include <QString>

// The colours a tabbed window draws its own chrome with: the tab strip, the toolbar area and
// the window background. Themes are made and owned by VQThemeProvider and live for the run,
// so a theme pointer is a stable identity.
class VQTheme {
public:
    QString name() const { return m_name; }
    bool isDark() const { return m_isDark; }

    QColor tabStripBottomLineColor() const { return m_tabStripBottomLineColor; }
    QColor toolbarBackgroundColor() const { return m_toolbarBackgroundColor; }
    QColor windowBackgroundColor() const { return m_windowBackgroundColor; }

    // Tab strip drawing.
    QColor tabStripBackgroundColor() const { return m_tabStripBackgroundColor; }
    QColor selectedTabBackgroundColor() const { return m_selectedTabBackgroundColor; }
    QColor tabTitleColor() const { return m_tabTitleColor; }

    VQTheme(const VQTheme&) = delete;
    VQTheme& operator=(const VQTheme&) = delete;

private:
    friend class VQThemeProvider;
    VQTheme() = default;

    QString m_name;
    bool m_isDark = false;
    QColor m_tabStripBottomLineColor;
    QColor m_toolbarBackgroundColor;
    QColor m_windowBackgroundColor;
    QColor m_tabStripBackgroundColor;
    QColor m_selectedTabBackgroundColor;
    QColor m_tabTitleColor;
};
