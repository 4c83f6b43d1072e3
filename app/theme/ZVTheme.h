#pragma once

#include <QColor>

class VQTheme;

// One of the program's colour themes: its id (the value remembered in the settings), the
// window theme its windows' chrome follows, whether it is dark, and the colours every themed
// view and control draws with. Themes are made once, by ZVThemeProvider, and live for the run.
class ZVTheme {
public:
    // Builds the base colours and registers the theme with ZVThemeProvider under `id`,
    // replacing a theme registered earlier under the same id.
    ZVTheme(int id, VQTheme* windowTheme);

    ZVTheme(const ZVTheme&) = delete;
    ZVTheme& operator=(const ZVTheme&) = delete;

    int id() const { return m_id; }
    VQTheme* windowTheme() const { return m_windowTheme; }

    bool isDark() const { return m_isDark; }
    void setIsDark(bool dark) { m_isDark = dark; }

    QColor primaryColor() const { return m_primaryColor; }
    void setPrimaryColor(const QColor& color) { m_primaryColor = color; }

    QColor secondaryColor() const { return m_secondaryColor; }
    void setSecondaryColor(const QColor& color) { m_secondaryColor = color; }

    QColor primaryButtonBackgroundColor() const { return m_primaryButtonBackgroundColor; }
    void setPrimaryButtonBackgroundColor(const QColor& color) { m_primaryButtonBackgroundColor = color; }

    QColor secondaryButtonBackgroundColor() const { return m_secondaryButtonBackgroundColor; }
    void setSecondaryButtonBackgroundColor(const QColor& color) { m_secondaryButtonBackgroundColor = color; }

    QColor pageBackgroundColor() const { return m_pageBackgroundColor; }
    void setPageBackgroundColor(const QColor& color) { m_pageBackgroundColor = color; }

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color) { m_borderColor = color; }

    QColor secondaryBorderColor() const { return m_secondaryBorderColor; }
    void setSecondaryBorderColor(const QColor& color) { m_secondaryBorderColor = color; }

    QColor selectedBackgroundColor() const { return m_selectedBackgroundColor; }
    void setSelectedBackgroundColor(const QColor& color) { m_selectedBackgroundColor = color; }

    QColor secondarySelectedBackgroundColor() const { return m_secondarySelectedBackgroundColor; }
    void setSecondarySelectedBackgroundColor(const QColor& color) { m_secondarySelectedBackgroundColor = color; }

    QColor selectedBackgroundTintColor() const { return m_selectedBackgroundTintColor; }
    void setSelectedBackgroundTintColor(const QColor& color) { m_selectedBackgroundTintColor = color; }

    QColor selectedTextColor() const { return m_selectedTextColor; }
    void setSelectedTextColor(const QColor& color) { m_selectedTextColor = color; }

    QColor secondarySelectedTextColor() const { return m_secondarySelectedTextColor; }
    void setSecondarySelectedTextColor(const QColor& color) { m_secondarySelectedTextColor = color; }

    QColor disabledControlColor() const { return m_disabledControlColor; }
    void setDisabledControlColor(const QColor& color) { m_disabledControlColor = color; }

    QColor contentViewBackgroundColor() const { return m_contentViewBackgroundColor; }
    void setContentViewBackgroundColor(const QColor& color) { m_contentViewBackgroundColor = color; }

    QColor textFieldBackgroundColor() const { return m_textFieldBackgroundColor; }
    void setTextFieldBackgroundColor(const QColor& color) { m_textFieldBackgroundColor = color; }

    QColor tableViewBackgroundColor() const { return m_tableViewBackgroundColor; }
    void setTableViewBackgroundColor(const QColor& color) { m_tableViewBackgroundColor = color; }

    QColor tableRowViewBackgroundColor() const { return m_tableRowViewBackgroundColor; }
    void setTableRowViewBackgroundColor(const QColor& color) { m_tableRowViewBackgroundColor = color; }

    QColor tableViewGroupBackgroundColor() const { return m_tableViewGroupBackgroundColor; }
    void setTableViewGroupBackgroundColor(const QColor& color) { m_tableViewGroupBackgroundColor = color; }

    QColor toolbarBackgroundColor() const { return m_toolbarBackgroundColor; }
    void setToolbarBackgroundColor(const QColor& color) { m_toolbarBackgroundColor = color; }

    QColor labelColor() const { return m_labelColor; }
    void setLabelColor(const QColor& color) { m_labelColor = color; }

    QColor secondaryLabelColor() const { return m_secondaryLabelColor; }
    void setSecondaryLabelColor(const QColor& color) { m_secondaryLabelColor = color; }

    QColor tertiaryLabelColor() const { return m_tertiaryLabelColor; }
    void setTertiaryLabelColor(const QColor& color) { m_tertiaryLabelColor = color; }

    QColor quaternaryLabelColor() const { return m_quaternaryLabelColor; }
    void setQuaternaryLabelColor(const QColor& color) { m_quaternaryLabelColor = color; }

    QColor paneDividerPrimaryColor() const { return m_paneDividerPrimaryColor; }
    void setPaneDividerPrimaryColor(const QColor& color) { m_paneDividerPrimaryColor = color; }

    QColor paneDividerSecondaryColor() const { return m_paneDividerSecondaryColor; }
    void setPaneDividerSecondaryColor(const QColor& color) { m_paneDividerSecondaryColor = color; }

    // One device pixel of the frontmost tabbed window, in logical pixels; 1.0 without one.
    // The same for every theme.
    double lineWidth() const;

private:
    int m_id;
    VQTheme* m_windowTheme;
    bool m_isDark = false;
    QColor m_primaryColor;
    QColor m_secondaryColor;
    QColor m_primaryButtonBackgroundColor;
    QColor m_secondaryButtonBackgroundColor;
    QColor m_pageBackgroundColor;
    QColor m_borderColor;
    QColor m_secondaryBorderColor;
    QColor m_selectedBackgroundColor;
    QColor m_secondarySelectedBackgroundColor;
    QColor m_selectedBackgroundTintColor;
    QColor m_selectedTextColor;
    QColor m_secondarySelectedTextColor;
    QColor m_disabledControlColor;
    QColor m_contentViewBackgroundColor;
    QColor m_textFieldBackgroundColor;
    QColor m_tableViewBackgroundColor;
    QColor m_tableRowViewBackgroundColor;
    QColor m_tableViewGroupBackgroundColor;
    QColor m_toolbarBackgroundColor;
    QColor m_labelColor;
    QColor m_secondaryLabelColor;
    QColor m_tertiaryLabelColor;
    QColor m_quaternaryLabelColor;
    QColor m_paneDividerPrimaryColor;
    QColor m_paneDividerSecondaryColor;
};
