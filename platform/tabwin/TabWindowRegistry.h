#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class TabWindowController;

// The process's tabbed windows: in the order they were made and in front-to-back order, and
// the news of their closing. A window hidden before it closes (as a window that closes all its
// tabs first may be) never reaches Qt's own last-window-closed handling, and that handling
// quits at once, without waiting for anything; an application that has work to finish turns
// it off (QGuiApplication::setQuitOnLastWindowClosed(false)) and follows `lastWindowClosed`.
class TabWindowRegistry : public QObject {
    Q_OBJECT
public:
    static TabWindowRegistry* instance();

    QList<TabWindowController*> controllers() const;
    TabWindowController* frontmost() const;

signals:
    void controllerClosed(TabWindowController* controller);
    // One event-loop turn after the last open window closed, if no window has opened since.
    void lastWindowClosed();

private:
    friend class TabWindowController;
    TabWindowRegistry() = default;

    void add(TabWindowController* controller);
    void bringToFront(TabWindowController* controller);
    void remove(TabWindowController* controller);
    void closed(TabWindowController* controller);

    QList<QPointer<TabWindowController>> m_creationOrder;
    QList<QPointer<TabWindowController>> m_frontOrder;
};
