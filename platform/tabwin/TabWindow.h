#pragma once

#include <QMainWindow>
#include <QPointer>

class TabWindowController;
class WindowSurfaceWarmer;

// The top-level window of a TabWindowController. It routes the platform's close requests and
// file drops to its controller and tells it when it becomes the active window.
class TabWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TabWindow(TabWindowController* controller);
    ~TabWindow() override;

    TabWindowController* controller() const { return m_controller.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TabWindowController;

    // Fits the window on its screen again, if asked to, when it is first exposed: framed by then.
    void fitWhenFramed();

    QPointer<TabWindowController> m_controller;
    // The window was fitted on its screen before its frame was known.
    bool m_fitWhenFramed = false;
    bool m_watchingExposure = false;
    WindowSurfaceWarmer* m_surface;
};
