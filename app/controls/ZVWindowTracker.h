#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Tells a widget when it moves into a window and out of it, which Qt does not announce for
// every descendant. A widget counts as in a window while its top-level window is shown; hidden
// children of a shown window count too, as they are still part of it. The tracker watches the
// widget and each of its ancestors for reparenting, and the top-level window for showing and
// hiding (closing hides it), and calls `moved` with the new window (null when the widget left
// its window) whenever that window changes, also straight from one window to another.
//
// Every themed view and control uses one of these rather than its own event handling, and holds
// it as a member: it must go with the widget's own members, before the QWidget part is
// destroyed, because destroying a shown window hides it and that hide must not be reported to a
// half-destroyed widget.
class ZVWindowTracker : public QObject {
    Q_OBJECT

public:
    using MoveHandler = std::function<void(QWidget* newWindow)>;

    // Nothing is reported from the constructor: a
    // widget that is created inside a shown window is reported when it is itself shown or
    // reparented, or when `refresh` is called.
    ZVWindowTracker(QWidget* widget, MoveHandler moved);
    ~ZVWindowTracker() override;

    // The window the widget was last reported in; null when it is in none.
    QWidget* window() const { return m_window; }

    // Looks again and reports a change, as an event would.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();
    void unwatch();
    void report(QWidget* window);

    QWidget* m_widget;
    MoveHandler m_moved;
    QList<QPointer<QWidget>> m_watched;
    QPointer<QWidget> m_window;
};
