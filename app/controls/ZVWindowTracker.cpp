/*
 * Finds the shown window a widget is in by filtering events of the widget and its ancestors.
 * Reparenting rebuilds the watched chain and looks again. Every path ends in report, which calls
 * the handler only when the window differs from the last one.
 */
#include "ZVWindowTracker.h"

#include <QEvent>

ZVWindowTracker::ZVWindowTracker(QWidget* widget, MoveHandler moved)
    : m_widget(widget)
    , m_moved(std::move(moved))
{
    watchAncestors();
}

ZVWindowTracker::~ZVWindowTracker()
{
    unwatch();
}

void ZVWindowTracker::unwatch()
{
    for (const QPointer<QWidget>& watched : std::as_const(m_watched)) {
        // Null when that ancestor was destroyed meanwhile.
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
}

void ZVWindowTracker::watchAncestors()
{
    unwatch();
    for (QWidget* widget = m_widget; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
    }
}

void ZVWindowTracker::refresh()
{
    QWidget* top = m_widget->window();
    report(top->isVisible() ? top : nullptr);
}

bool ZVWindowTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchAncestors();
        refresh();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_widget->window()) {
            // The window's own show and hide events decide, whatever order Qt sets its flags in.
            report(event->type() == QEvent::Show ? m_widget->window() : nullptr);
        } else if (watched == m_widget) {
            // Hiding just this child changes nothing: its window is still visible, so refresh
            // finds the same one.
            refresh();
        }
        break;
    default:
        break;
    }
    return false;
}

void ZVWindowTracker::report(QWidget* window)
{
    if (window == m_window)
        return;
    // Stored before the call, so window() already gives the new value inside the handler.
    m_window = window;
    if (m_moved)
        m_moved(window);
}
