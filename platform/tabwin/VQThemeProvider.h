#pragma once

#include "tabwin/VQTheme.h"

#include <QObject>

#include <memory>

// The two window themes and the one every tabbed window currently draws with. Windows follow
// `currentChanged`; setting the theme that is already current still repaints them.
class VQThemeProvider : public QObject {
    Q_OBJECT
public:
    static VQThemeProvider* sharedInstance();
    static VQThemeProvider* shared() { return sharedInstance(); }

    VQTheme* day() const { return m_day.get(); }
    VQTheme* night() const { return m_night.get(); }

    VQTheme* current() const { return m_current; }
    // Themes other than day and night (and null) are ignored: windows hold the pointer.
    void setCurrent(VQTheme* theme);

signals:
    void currentChanged(VQTheme* theme);

private:
    VQThemeProvider();
    ~VQThemeProvider() override;

    std::unique_ptr<VQTheme> m_day;
    std::unique_ptr<VQTheme> m_night;
    VQTheme* m_current = nullptr;
};
