#include "tabwin/TabWindow.h"

#include "tabwin/DroppedFiles.h"
#include "tabwin/TabWindowController.h"
#include "tabwin/WindowPlacement.h"
#include "tabwin/WindowSurface.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>

TabWindow::TabWindow(TabWindowController* controller)
    : m_controller(controller)
    , m_surface(new WindowSurfaceWarmer(this))
{
    setAcceptDrops(true);
}

TabWindow::~TabWindow()
{
    // Before the window's drawing memory goes with it.
    m_surface->wait();
}

void TabWindow::closeEvent(QCloseEvent* event)
{
    if (!m_controller || m_controller->m_closed) {
        event->accept();
        return;
    }
    QPointer<TabWindowController> controller = m_controller;
    controller->handleCloseRequest(this);
    event->setAccepted(!controller || controller->isClosed());
}

void TabWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_controller)
        m_controller->bringToFront();
}

void TabWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window that appears is in front, however it was shown.
    if (m_controller)
        m_controller->bringToFront();
    m_surface->warm();
    if (QWindow* handle = windowHandle(); handle && !m_watchingExposure) {
        m_watchingExposure = true;
        handle->installEventFilter(this);
    }
}

bool TabWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        fitWhenFramed();
    return QMainWindow::eventFilter(watched, event);
}

void TabWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (m_controller)
        m_controller->saveWindowFrame();
}

void TabWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_controller)
        m_controller->saveWindowFrame();
    m_surface->warm();
}

void TabWindow::fitWhenFramed()
{
    // A window manager frames a window before it maps it: once the window is exposed its frame
    // is known, and a window that fitted without it may reach past the screen's edge with it.
    // Only this once, so a size given later stays as given.
    if (!m_fitWhenFramed || !isVisible() || !m_controller)
        return;
    m_fitWhenFramed = false;
    if (!ownFrameMargins(this).isNull())
        m_controller->fitWindowOnScreen();
}

void TabWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isDragFromThisProgram(event) && !droppedFileURLs(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TabWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isDragFromThisProgram(event) && !droppedFileURLs(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TabWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> files = isDragFromThisProgram(event) ? QList<QUrl>() : droppedFileURLs(event->mimeData());
    if (files.isEmpty() || !m_controller)
        return;
    event->acceptProposedAction();
    QPointer<TabWindowController> controller = m_controller;
    for (const QUrl& url : files) {
        if (!controller || controller->isClosed())
            break;
        controller->userDropFileWithURL(url);
    }
}
