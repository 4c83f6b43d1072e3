#pragma once

#include "VQView.h"

#include "foundation/NotificationCenter.h"

#include <optional>

#include <memory>

class ZVWindowTracker;

// The base of the program's themed container views. It fills itself with the current theme's
// content colour and gives subclasses four hooks:
//  - onViewInit: once per view, the first time it moves into a window, before onViewWillShow;
//  - onViewWillShow: every time it moves into a window (also straight from another window);
//  - onViewWillHide: every time it leaves its window;
//  - onThemeChanged: after every theme switch while it is in a window (with the notification),
//    and once at every move into a window (without one), after the view and all its
//    descendants were marked for repainting.
// The view is subscribed to "Global_ThemeDidChange" exactly while it is in a window, so views
// outside any window cost nothing on a switch and pick up the theme when they come back.
class ZVView : public VQView {
    Q_OBJECT

public:
    explicit ZVView(QWidget* parent = nullptr);
    ~ZVView() override;

    bool hasInited() const { return m_hasInited; }
    void setHasInited(bool inited) { m_hasInited = inited; }

    // The current theme's content colour; the border settings of VQView still apply.
    QColor backgroundColor() const override;

protected:
    virtual void onThemeChanged(const std::optional<Notification>& notification);
    virtual void onViewInit();
    virtual void onViewWillShow();
    virtual void onViewWillHide();

    ZVWindowTracker* windowTracker() const { return m_tracker.get(); }

private:
    void viewDidMoveToWindow(QWidget* window);
    void onThemeChangedNotification(const Notification& notification);

    bool m_hasInited = false;
    std::unique_ptr<ZVWindowTracker> m_tracker;
};

// Marks the widget and every widget below it for repainting.
void zv_recursivelySetNeedsDisplay(QWidget* widget);
