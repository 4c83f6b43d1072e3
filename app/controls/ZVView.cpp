/*
 * A themed container view driven by its window tracker. Entering a window runs the one-time
 * set-up, the show hook, the subscription, the marking for repaint and the theme hook, in that
 * order; leaving one unsubscribes before the hide hook runs. A theme notification repeats just the
 * last two steps of entering.
 */
#include "ZVView.h"

#include "ZVWindowTracker.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "theme/ZVThemeProvider.h"

ZVView::ZVView(QWidget* parent)
    : VQView(parent)
    , m_tracker(std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) { viewDidMoveToWindow(window); }))
{
}

QColor ZVView::backgroundColor() const
{
    ZVTheme* theme = ZVThemeProvider::current();
    return theme ? theme->contentViewBackgroundColor() : QColor();
}

void ZVView::onThemeChanged(const std::optional<Notification>&) {}
void ZVView::onViewInit() {}
void ZVView::onViewWillShow() {}
void ZVView::onViewWillHide() {}

void ZVView::viewDidMoveToWindow(QWidget* window)
{
    const QString name = QString::fromLatin1(Global_ThemeDidChange);
    if (!window) {
        VQNotificationCenter::removeObserver(this, name, nullptr);
        onViewWillHide();
        return;
    }
    if (!m_hasInited) {
        // Set before the hook, so a window move caused from inside onViewInit does not run it
        // again.
        m_hasInited = true;
        onViewInit();
    }
    onViewWillShow();
    VQNotificationCenter::addObserver(this, &ZVView::onThemeChangedNotification, name, nullptr);
    zv_recursivelySetNeedsDisplay(this);
    onThemeChanged(std::nullopt);
}

void ZVView::onThemeChangedNotification(const Notification& notification)
{
    zv_recursivelySetNeedsDisplay(this);
    onThemeChanged(notification);
}

void zv_recursivelySetNeedsDisplay(QWidget* widget)
{
    if (!widget)
        return;
    widget->update();
    vq_forEachSubview(widget, [](QWidget* child) { child->update(); });
}

ZVView::~ZVView() = default;
